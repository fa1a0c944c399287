#pragma once
// Rows (HorizontalLayoutGroup) and columns (VerticalLayoutGroup) of
// children, in child order (or reversed), with spacing between them.
//
// Along the main axis each child takes its preferred size when the rect
// has room for every preferred size, a share between its min and preferred
// sizes when it has not, and the room left over goes to the flexible
// children in proportion to their flexible sizes. With force-expand every
// child counts as flexible (at least 1). Without childControlWidth/Height a
// child keeps its own size on that axis and is only positioned (by the
// child alignment within its share). On the cross axis a controlled child
// fills the inner rect when it is flexible and takes its preferred size
// (never more than the room) otherwise. Sizes come from layout_utility: a
// child without a layout element counts its rect's size.
#include "engine/ui/layout_group.h"

namespace ardel::engine {

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return m_spacing; }
    void SetSpacing(float v) { Set(m_spacing, v); }
    bool childControlWidth() const { return m_childControl[0]; }
    void SetChildControlWidth(bool v) { Set(m_childControl[0], v); }
    bool childControlHeight() const { return m_childControl[1]; }
    void SetChildControlHeight(bool v) { Set(m_childControl[1], v); }
    bool childForceExpandWidth() const { return m_forceExpand[0]; }
    void SetChildForceExpandWidth(bool v) { Set(m_forceExpand[0], v); }
    bool childForceExpandHeight() const { return m_forceExpand[1]; }
    void SetChildForceExpandHeight(bool v) { Set(m_forceExpand[1], v); }
    bool reverseArrangement() const { return m_reverse; }
    void SetReverseArrangement(bool v) { Set(m_reverse, v); }

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : m_vertical(vertical) {}
    void CalcAlongAxis(int axis);
    void SetChildrenAlongAxis(int axis);

private:
    void GetChildSizes(const RectNode& child, int axis, float& min, float& preferred, float& flexible) const;

    bool m_vertical;
    float m_spacing = 0;
    bool m_childControl[2] = {false, false};
    bool m_forceExpand[2] = {true, true};
    bool m_reverse = false;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

}  // namespace ardel::engine
