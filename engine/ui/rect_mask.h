#pragma once
// Clips what lies below it to its rect: hit tests outside the rect fail for
// every graphic on its object and below (Graphic::Raycast asks the filters
// up the tree), and the renderer cuts drawing to ClipRectFor(graphic), the
// intersection of the world rects of every live mask from the graphic's
// object up to its root canvas.
#include <optional>
#include <unordered_map>

#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "engine/ui/pointer_event.h"

namespace ardel::engine {

class Graphic;
class RectNode;

class RectMask : public Component, public HitTestFilter {
public:
    RectMask();
    // The world-space box around the mask's rect (empty without a rect node).
    Rect clipRect() const;
    bool IsRaycastLocationValid(Vector2 screenPoint) const override;

    // The clip of a graphic: nullopt when no live mask is above it; an empty
    // rect (zero size) when the masks do not overlap.
    static std::optional<Rect> ClipRectFor(const Graphic& graphic);
    // The same, remembering each object's answer in `cache` for the other
    // graphics under it (one frame's drawing: masks do not move meanwhile).
    using ClipCache = std::unordered_map<const SceneObject*, std::optional<Rect>>;
    static std::optional<Rect> ClipRectFor(const Graphic& graphic, ClipCache& cache);

    void OnEnable() override;

private:
    RectNode* rectNode() const;
};

// The overlap of two rects; zero width and height (at a's corner) when they
// do not overlap.
Rect IntersectRects(const Rect& a, const Rect& b);

}  // namespace ardel::engine
