#pragma once
// The base of the layout groups: lays out the object's live child rect
// nodes inside its own rect minus the padding, and reports the size it
// needs as a layout element (for a content size fitter or an enclosing
// group). It asks for a layout pass when it is enabled, when its children
// change (added, removed, reordered, activated), when its own rect changes
// size, and when a child's layout is marked; the pass runs in the frame's UI
// rebuild step. While enabled it marks what it sets on each child as driven;
// disabling releases the marking and leaves the children where they are.
#include <cstdint>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_node.h"

namespace ardel::engine {

// Where content smaller than its space sits; row by row, as the numbers go.
enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

class LayoutGroup : public Component, public LayoutElement, public LayoutGroupController {
public:
    float paddingLeft() const { return m_padding[0]; }
    float paddingRight() const { return m_padding[1]; }
    float paddingTop() const { return m_padding[2]; }
    float paddingBottom() const { return m_padding[3]; }
    void SetPaddingLeft(float v) { Set(m_padding[0], v); }
    void SetPaddingRight(float v) { Set(m_padding[1], v); }
    void SetPaddingTop(float v) { Set(m_padding[2], v); }
    void SetPaddingBottom(float v) { Set(m_padding[3], v); }
    TextAnchor childAlignment() const { return m_childAlignment; }
    void SetChildAlignment(TextAnchor a);

    // The children laid out: live rect nodes, in child order, without those
    // that ignore layout. Gathered at the start of each layout pass.
    const std::vector<RectNode*>& rectChildren() const { return m_rectChildren; }

    // LayoutElement: what the last pass computed.
    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return m_totalMin[0]; }
    float preferredWidth() const override { return m_totalPreferred[0]; }
    float flexibleWidth() const override { return m_totalFlexible[0]; }
    float minHeight() const override { return m_totalMin[1]; }
    float preferredHeight() const override { return m_totalPreferred[1]; }
    float flexibleHeight() const override { return m_totalFlexible[1]; }

    // Asks for a layout pass over the layout this group belongs to.
    void SetDirty();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnRectDimensionsChanged() override;
    void OnTransformChildrenChanged() override;
    void OnTransformParentChanged() override;

protected:
    RectNode* rectNode() const;
    float padding(int axis) const { return axis == 0 ? m_padding[0] + m_padding[1] : m_padding[2] + m_padding[3]; }
    // 0, 0.5 or 1 of the surplus space goes before the content on this axis.
    float GetAlignmentOnAxis(int axis) const;
    // The offset from the left (top) edge at which content needing this much
    // space (padding not included) starts, by the child alignment.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    // Places a child on one axis: pos is measured from the left (top) edge
    // inwards; the child is anchored to that edge and keeps its pivot.
    void SetChildAlongAxis(RectNode& child, int axis, float pos, float size);
    void SetChildAlongAxis(RectNode& child, int axis, float pos);
    // Marks what this group sets on the child as driven by it.
    void Drive(RectNode& child, std::uint32_t properties);

    template <class V>
    void Set(V& field, V v) {
        if (field == v) return;
        field = v;
        SetDirty();
    }

private:
    void ReleaseDriven(bool all);

    float m_padding[4] = {0, 0, 0, 0};  // left, right, top, bottom
    TextAnchor m_childAlignment = TextAnchor::UpperLeft;
    std::vector<RectNode*> m_rectChildren;
    struct Driven {
        Handle<RectNode> node;
        std::uint32_t properties;  // what this pass set so far
    };
    std::vector<Driven> m_driven;
    float m_totalMin[2] = {0, 0}, m_totalPreferred[2] = {0, 0}, m_totalFlexible[2] = {0, 0};
};

}  // namespace ardel::engine
