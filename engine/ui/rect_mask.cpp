/*
 * Works out the rectangle a graphic is clipped to by intersecting the live masks on its object and
 * its ancestors, up to and including the active root canvas. The same search comes in two forms: a
 * plain walk for a single graphic, and a recursive one that shares results through a cache when
 * many are asked for. An empty optional means no mask applies, which differs from a zero-size
 * rect, where nothing is left visible.
 */
#include "engine/ui/rect_mask.h"

#include <algorithm>

#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_node.h"

namespace ardel::engine {

Rect IntersectRects(const Rect& a, const Rect& b) {
    // Spans 0..100 and 60..160 on x leave 60..100, so x is 60 and the width 40.
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    if (x1 < x0 || y1 < y0) return {a.x, a.y, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

RectMask::RectMask() { SetUpdateMask(0); }

RectNode* RectMask::rectNode() const {
    SceneObject* obj = sceneObject();
    return obj ? obj->transform().asRectNode() : nullptr;
}

void RectMask::OnEnable() {
    if (!sceneObject()->transform().asRectNode()) sceneObject()->AddComponent<RectNode>();
}

Rect RectMask::clipRect() const {
    const RectNode* rn = rectNode();
    if (!rn) return {};
    const auto corners = rn->GetWorldCorners();
    // Takes the bounds of the four corners, so a rotated mask clips to the upright box around it.
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const auto& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectMask::IsRaycastLocationValid(Vector2 screenPoint) const {
    const RectNode* rn = rectNode();
    return rn && rn->ContainsWorldPoint({screenPoint.x, screenPoint.y, 0});
}

std::optional<Rect> RectMask::ClipRectFor(const Graphic& graphic) {
    std::optional<Rect> clip;
    for (SceneObject* at = graphic.sceneObject(); at; at = at->parent()) {
        for (Component* c : at->components()) {
            const auto* mask = dynamic_cast<const RectMask*>(c);
            if (!mask || !mask->isActiveAndEnabled()) continue;
            clip = clip ? IntersectRects(*clip, mask->clipRect()) : mask->clipRect();
        }
        // Masks above the root canvas are not part of this UI.
        if (auto* cv = at->GetComponent<Canvas>(); cv && cv->isActiveAndEnabled() && cv->isRootCanvas()) break;
    }
    return clip;
}

namespace {

std::optional<Rect> ClipFrom(const SceneObject* at, RectMask::ClipCache& cache) {
    if (!at) return std::nullopt;
    // A stored empty optional is a hit too, so unmasked branches are not walked again.
    if (auto it = cache.find(at); it != cache.end()) return it->second;
    std::optional<Rect> clip;
    bool root = false;
    for (Component* c : at->components()) {
        if (const auto* mask = dynamic_cast<const RectMask*>(c)) {
            if (mask->isActiveAndEnabled()) clip = clip ? IntersectRects(*clip, mask->clipRect()) : mask->clipRect();
        } else if (!root) {
            // Masks above the root canvas are not part of this UI.
            const auto* cv = dynamic_cast<const Canvas*>(c);
            // The loop goes on after the root canvas is found, so masks on that same object still
            // count whatever the component order.
            root = cv && cv->isActiveAndEnabled() && cv->isRootCanvas();
        }
    }
    if (!root) {
        if (auto above = ClipFrom(at->parent(), cache)) clip = clip ? IntersectRects(*clip, *above) : *above;
    }
    // The entry already includes the clips from above, so siblings reuse their parent's. It goes
    // stale once a mask, a rect or the hierarchy changes, so a cache must not outlive such a
    // change.
    cache.emplace(at, clip);
    return clip;
}

}  // namespace

std::optional<Rect> RectMask::ClipRectFor(const Graphic& graphic, ClipCache& cache) {
    return ClipFrom(graphic.sceneObject(), cache);
}

}  // namespace ardel::engine
