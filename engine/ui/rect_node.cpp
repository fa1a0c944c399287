/*
 * Turns anchors, pivot, anchored position and size delta into a cached rect and reference point,
 * and tells the tree when they change. The setters store a value and go through Apply, which
 * compares the fresh result with the cached one and passes on only real changes.
 * SetAnchoredPosition and SetLocalPosition skip that step. A change in the parent arrives through
 * ParentGeometryChanged and takes the same route down.
 */
#include "engine/ui/rect_node.h"

#include <algorithm>

#include "engine/scene/scene_object.h"

namespace ardel::engine {

RectNode::RectNode() = default;

void RectNode::SetAnchorMin(Vector2 v) {
    if (v == m_anchorMin) return;
    m_anchorMin = v;
    Apply(false);
}

void RectNode::SetAnchorMax(Vector2 v) {
    if (v == m_anchorMax) return;
    m_anchorMax = v;
    Apply(false);
}

void RectNode::SetPivot(Vector2 v) {
    if (v == m_pivot) return;
    m_pivot = v;
    Apply(false);
}

void RectNode::SetAnchoredPosition(Vector2 v) {
    if (v == m_anchoredPosition) return;
    m_anchoredPosition = v;
    // The anchored position enters neither the rect nor the reference point, only localPosition(),
    // so there is nothing to recompute.
    Changed(false);
}

void RectNode::SetSizeDelta(Vector2 v) {
    if (v == m_sizeDelta) return;
    m_sizeDelta = v;
    Apply(false);
}

void RectNode::SetLayout(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
                         Vector2 sizeDelta) {
    // Compared before the members are overwritten. Recompute never reads the anchored position, so
    // without this flag Apply could miss a pure move and leave the matrices below stale.
    const bool moved = anchoredPosition != m_anchoredPosition;
    m_anchorMin = anchorMin;
    m_anchorMax = anchorMax;
    m_pivot = pivot;
    m_anchoredPosition = anchoredPosition;
    m_sizeDelta = sizeDelta;
    Apply(moved);
}

Rect RectNode::ParentRect() const {
    const Transform* up = parent();
    const RectNode* rect = up ? up->asRectNode() : nullptr;
    return rect ? rect->rect() : Rect{};
}

RectNode::Outcome RectNode::Recompute() {
    const Rect p = ParentRect();
    const Vector2 anchorLo{p.x + p.width * m_anchorMin.x, p.y + p.height * m_anchorMin.y};
    const Vector2 anchorHi{p.x + p.width * m_anchorMax.x, p.y + p.height * m_anchorMax.y};
    // Example on x: parent rect from -100 to 100, anchors 0 and 1, sizeDelta -20, pivot 0.5. The
    // size is 200 - 20 = 180, the reference 0 and the rect's x -90.
    const Vector2 size{anchorHi.x - anchorLo.x + m_sizeDelta.x, anchorHi.y - anchorLo.y + m_sizeDelta.y};
    const Vector2 reference{anchorLo.x + (anchorHi.x - anchorLo.x) * m_pivot.x,
                            anchorLo.y + (anchorHi.y - anchorLo.y) * m_pivot.y};
    const Rect next{-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
    Outcome out;
    // Compared with the old values before they are replaced. A new pivot can move the rect without
    // resizing it, which is why rectMoved is wider than resized.
    out.resized = next.width != m_rect.width || next.height != m_rect.height;
    out.rectMoved = out.resized || next.x != m_rect.x || next.y != m_rect.y;
    out.positionMoved = reference != m_reference;
    m_rect = next;
    m_reference = reference;
    return out;
}

void RectNode::Apply(bool positionMoved) {
    const Outcome o = Recompute();
    // Nothing moved: the world matrices below stay valid (a canvas refitted
    // to an unchanged screen every frame costs nothing).
    if (o.rectMoved || o.positionMoved || positionMoved) Changed(o.rectMoved);
    if (o.resized) {
        if (SceneObject* obj = sceneObject()) obj->NotifyRectDimensionsChanged();
    }
}

void RectNode::ParentGeometryChanged(bool rectChanged) {
    // Rect and reference depend on the parent's rect alone, so both still hold when only its
    // matrix changed.
    if (!rectChanged) {
        Changed(false);
        return;
    }
    const Outcome o = Recompute();
    // The parent's matrix changed, so ours did whatever the rect did.
    Changed(o.rectMoved);
    if (o.resized) {
        if (SceneObject* obj = sceneObject()) obj->NotifyRectDimensionsChanged();
    }
}

Vector3 RectNode::localPosition() const {
    return {m_reference.x + m_anchoredPosition.x, m_reference.y + m_anchoredPosition.y, m_localPosition.z};
}

void RectNode::SetLocalPosition(Vector3 position) {
    // The inverse of localPosition(): with the reference at x 10, a wanted x of 25 stores 15.
    const Vector2 anchored{position.x - m_reference.x, position.y - m_reference.y};
    if (anchored == m_anchoredPosition && position.z == m_localPosition.z) return;
    m_anchoredPosition = anchored;
    m_localPosition.z = position.z;
    Changed(false);
}

void RectNode::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const Rect p = ParentRect();
    Vector2 delta = m_sizeDelta;
    if (axis == Axis::Horizontal) {
        // Recompute's size formula solved for sizeDelta: parent width 200, anchors 0.25 and 0.75
        // and a wanted size of 150 give 150 - 100 = 50. With anchors apart, a later resize of the
        // parent changes the size again.
        delta.x = size - p.width * (m_anchorMax.x - m_anchorMin.x);
    } else {
        delta.y = size - p.height * (m_anchorMax.y - m_anchorMin.y);
    }
    SetSizeDelta(delta);
}

void RectNode::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const bool horizontal = edge == Edge::Left || edge == Edge::Right;
    const bool fromEnd = edge == Edge::Right || edge == Edge::Top;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    Vector2 amin = m_anchorMin, amax = m_anchorMax, pos = m_anchoredPosition, delta = m_sizeDelta;
    const float pivot = horizontal ? m_pivot.x : m_pivot.y;
    // Distance from the edge to the pivot. Right edge, inset 10, size 80, pivot 0.5: -10 - 40 =
    // -50, so the rect spans -90 to -10 from that edge.
    const float offset = fromEnd ? -inset - size * (1.0f - pivot) : inset + size * pivot;
    if (horizontal) {
        // Both anchors on one point leave no anchor span, so sizeDelta is the size itself.
        amin.x = amax.x = anchor;
        delta.x = size;
        pos.x = offset;
    } else {
        amin.y = amax.y = anchor;
        delta.y = size;
        pos.y = offset;
    }
    SetLayout(amin, amax, m_pivot, pos, delta);
}

std::array<Vector3, 4> RectNode::GetLocalCorners() const {
    const Rect& r = m_rect;
    return {Vector3{r.x, r.y, 0}, Vector3{r.x, r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0},
            Vector3{r.xMax(), r.y, 0}};
}

std::array<Vector3, 4> RectNode::GetWorldCorners() const {
    auto corners = GetLocalCorners();
    const Matrix4x4& w = localToWorldMatrix();
    for (auto& c : corners) c = w.MultiplyPoint(c);
    return corners;
}

bool RectNode::ContainsWorldPoint(Vector3 world) const {
    // Going to local space takes rotation and scale into account; the local z is then dropped.
    const Vector3 local = InverseTransformPoint(world);
    return m_rect.Contains({local.x, local.y});
}

void RectNode::AddDriver(const Component& driver, std::uint32_t properties) {
    for (auto& d : m_drivers) {
        if (d.component.get() == &driver) {
            // Each component has one entry: adding it again replaces its mask instead of merging
            // the two.
            d.properties = properties;
            return;
        }
    }
    m_drivers.push_back({Handle<Component>(const_cast<Component*>(&driver)), properties});
}

void RectNode::RemoveDriver(const Component& driver) {
    // Entries whose component no longer exists are swept out on the same pass.
    std::erase_if(m_drivers, [&](const Driver& d) { return !d.component || d.component.get() == &driver; });
}

std::uint32_t RectNode::drivenProperties() const {
    std::uint32_t out = 0;
    for (const auto& d : m_drivers) {
        // A disabled driver keeps its entry but adds no bits, so enabling it again needs no new
        // AddDriver.
        if (Component* c = d.component.get(); c && c->isActiveAndEnabled()) out |= d.properties;
    }
    return out;
}

}  // namespace ardel::engine
