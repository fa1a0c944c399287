#pragma once
// GuideHighlightMask: a tutorial overlay. It covers its rect in its colour
// except for a hole over a target UI object (the target and everything
// under it), lets pointer input through only inside the target's own rect,
// and tells a script callback, on every hit test, whether it blocked.
// Its geometry is rebuilt only when the target's anchored position or size
// delta changes.
#include <functional>

#include "engine/base/math.h"
#include "engine/ui/graphic.h"
#include "engine/ui/object_ref.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/pointer_event.h"

namespace ardel::ui {

class GuideHighlightMask : public engine::Graphic, public engine::HitTestFilter {
public:
    // Two placements differing by less than this (squared distance) count as
    // the same: one single-precision step below 1e-10.
    static constexpr float kSameSqrDistance = 9.99999944e-11f;

    GuideHighlightMask();

    // The target whose area is left open; scenes give it as a path relative
    // to the overlay's object. Assigning a target marks the geometry for a rebuild.
    engine::ObjectRef<engine::RectNode> arrow;
    engine::RectNode* target() const { return arrow.Get(sceneObject()); }
    void SetTarget(engine::RectNode* target);

    // The target's anchored position and size delta seen at the last rebuild.
    engine::Vector2 center{0, 0};
    engine::Vector2 size{100, 100};
    // Told true (blocked) or false (passed through) on each hit test.
    std::function<void(bool blocked)> m_onMessage;

    // Replaces m_onMessage (an empty callback clears it).
    void OnClickCallback(std::function<void(bool blocked)> callback);
    // The per-frame check: marks the graphic for rebuild when the target moved or resized.
    void DoUpdate();

    void Update() override;
    bool IsRaycastLocationValid(engine::Vector2 screenPoint) const override;

    // The hole as drawn: the box, in the overlay's local space, around the
    // target's rect and the rects of the active objects under it.
    engine::Rect HoleRect() const;

protected:
    void OnPopulateMesh(engine::VertexBuffer& vb) override;
};

}  // namespace ardel::ui
