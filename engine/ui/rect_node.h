#pragma once
// The UI rectangle node: a transform whose position and size follow its
// parent's rect through anchors.
//
//   anchor rect   = the parent's rect between anchorMin and anchorMax (0..1 of it)
//   size          = anchor rect size + sizeDelta
//   reference     = the point of the anchor rect at the pivot's fraction
//   localPosition = reference + anchoredPosition (z is kept as set)
//   rect          = size placed so that the pivot sits at the local origin
//
// A parent that is no rect node counts as a rect of size zero at its
// origin. When the rect's size changes, the object's components hear
// OnRectDimensionsChanged, and rect nodes below recompute theirs.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/transform.h"

namespace ardel::engine {

// Properties a driver (a layout group, a fitter, a canvas) controls while it is enabled.
enum DrivenProperties : std::uint32_t {
    kDrivenNone = 0,
    kDrivenAnchoredPositionX = 1 << 0,
    kDrivenAnchoredPositionY = 1 << 1,
    kDrivenAnchorMinX = 1 << 2,
    kDrivenAnchorMinY = 1 << 3,
    kDrivenAnchorMaxX = 1 << 4,
    kDrivenAnchorMaxY = 1 << 5,
    kDrivenSizeDeltaX = 1 << 6,
    kDrivenSizeDeltaY = 1 << 7,
    kDrivenPivotX = 1 << 8,
    kDrivenPivotY = 1 << 9,
    kDrivenRotation = 1 << 10,
    kDrivenScale = 1 << 11,
    kDrivenAll = (1 << 12) - 1,
};

class RectNode : public Transform {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left, Right, Top, Bottom };

    RectNode();

    Vector2 anchorMin() const { return m_anchorMin; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return m_anchorMax; }
    void SetAnchorMax(Vector2 v);
    Vector2 pivot() const { return m_pivot; }
    void SetPivot(Vector2 v);
    Vector2 anchoredPosition() const { return m_anchoredPosition; }
    void SetAnchoredPosition(Vector2 v);
    Vector2 sizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(Vector2 v);
    // Sets several at once with one recomputation (scene loading, drivers).
    void SetLayout(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition, Vector2 sizeDelta);

    // In local space, relative to the pivot.
    const Rect& rect() const { return m_rect; }
    Vector2 size() const { return {m_rect.width, m_rect.height}; }
    // Keeps the anchors and changes sizeDelta so that the rect gets this size on one axis.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one edge of the parent, inset from it, with this size.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    Vector3 localPosition() const override;
    // Moves the anchored position so that the local position becomes this.
    void SetLocalPosition(Vector3 position) override;

    // Corners bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;
    // A world point in this rect (edges included), tested in local space.
    bool ContainsWorldPoint(Vector3 world) const;

    // --- driven-property marking
    void AddDriver(const Component& driver, std::uint32_t properties);
    void RemoveDriver(const Component& driver);
    // The union of what the live, enabled drivers mark.
    std::uint32_t drivenProperties() const;

protected:
    void ParentGeometryChanged(bool rectChanged) override;

private:
    struct Outcome {
        bool resized = false, rectMoved = false, positionMoved = false;
    };
    // Recomputes rect and reference point from the parent.
    Outcome Recompute();
    // Recomputes, then tells the nodes below and the object's components what changed.
    void Apply(bool positionMoved);
    Rect ParentRect() const;

    Vector2 m_anchorMin{0.5f, 0.5f}, m_anchorMax{0.5f, 0.5f}, m_pivot{0.5f, 0.5f};
    Vector2 m_anchoredPosition{0, 0}, m_sizeDelta{100, 100};
    Rect m_rect{-50, -50, 100, 100};
    Vector2 m_reference{0, 0};  // the anchor reference point in the parent's space
    struct Driver {
        Handle<Component> component;
        std::uint32_t properties;
    };
    std::vector<Driver> m_drivers;
};

}  // namespace ardel::engine
