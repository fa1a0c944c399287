#pragma once
// Tweens of engine objects' properties: the target is the object passed, so
// TweenRunner::Kill(target) reaches them, and a tween whose target is
// destroyed is killed instead of writing to it. Each sets a property key:
// a newer tween of the same object's property takes it over (docs/tween.md).
#include <memory>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/tween/tween.h"

namespace ardel::engine {
class Transform;
class RectNode;
class Graphic;
class Text;
}  // namespace ardel::engine

namespace ardel::engine::tween {

using TweenerPtr = std::shared_ptr<TweenerCore>;

// World position, or one axis of it.
TweenerPtr Move(Transform& t, Vector3 to, float duration, bool snapping = false);
TweenerPtr MoveAxis(Transform& t, int axis, float to, float duration, bool snapping = false);
TweenerPtr LocalMove(Transform& t, Vector3 to, float duration, bool snapping = false);
TweenerPtr LocalMoveAxis(Transform& t, int axis, float to, float duration, bool snapping = false);
TweenerPtr Scale(Transform& t, Vector3 to, float duration);
TweenerPtr ScaleAxis(Transform& t, int axis, float to, float duration);
// Local Euler angles in degrees.
TweenerPtr LocalRotate(Transform& t, Vector3 to, float duration, RotateMode mode = RotateMode::Fast);
TweenerPtr AnchorPos(RectNode& r, Vector2 to, float duration, bool snapping = false);
TweenerPtr SizeDelta(RectNode& r, Vector2 to, float duration, bool snapping = false);
TweenerPtr Fade(Graphic& g, float alpha, float duration);
TweenerPtr ColorTo(Graphic& g, Color to, float duration);
std::shared_ptr<TextTweener> TextTo(Text& t, std::string to, float duration, ScrambleMode mode = ScrambleMode::None,
                                    std::string scrambleChars = {});
std::shared_ptr<PathTweener> Path(Transform& t, std::vector<Vector3> waypoints, float duration,
                                  PathType type = PathType::Linear, PathMode mode = PathMode::Full3D, bool local = false);

}  // namespace ardel::engine::tween
