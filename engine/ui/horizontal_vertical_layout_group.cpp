/*
 * Measures and places the children of a row or column one axis at a time, axis 0 being x and 1
 * being y. CalcAlongAxis sums the children's sizes, or takes the largest on the cross axis, and
 * hands the totals to SetLayoutInputForAxis. SetChildrenAlongAxis then divides the rect by those
 * totals, so the measuring pass of an axis has to run before its placing pass. Both get a child's
 * figures from GetChildSizes, which keeps them in agreement.
 */
#include "engine/ui/horizontal_vertical_layout_group.h"

#include <algorithm>

#include "engine/ui/layout_utility.h"

namespace ardel::engine {

namespace {

float SizeOn(const RectNode& node, int axis) { return axis == 0 ? node.rect().width : node.rect().height; }

constexpr std::uint32_t PositionDrives(int axis) {
    return axis == 0 ? kDrivenAnchoredPositionX | kDrivenAnchorMinX | kDrivenAnchorMaxX
                     : kDrivenAnchoredPositionY | kDrivenAnchorMinY | kDrivenAnchorMaxY;
}

}  // namespace

void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectNode& child, int axis, float& min, float& preferred,
                                                    float& flexible) const {
    if (m_childControl[axis]) {
        min = layout_utility::GetMinSize(child, axis);
        preferred = layout_utility::GetPreferredSize(child, axis);
        flexible = layout_utility::GetFlexibleSize(child, axis);
    } else {
        min = preferred = SizeOn(child, axis);
        flexible = 0;
    }
    // Applies to uncontrolled children too: they keep their size but still claim a share of the
    // surplus.
    if (m_forceExpand[axis]) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis) {
    const float combinedPadding = padding(axis);
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
    // True on the cross axis: x for a column, y for a row. The same expression in
    // SetChildrenAlongAxis must stay in step with this one.
    const bool alongOtherAxis = m_vertical != (axis == 1);
    const auto& children = rectChildren();
    for (RectNode* child : children) {
        float min, preferred, flexible;
        GetChildSizes(*child, axis, min, preferred, flexible);
        if (alongOtherAxis) {
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + m_spacing;
            totalPreferred += preferred + m_spacing;
            totalFlexible += flexible;
        }
    }
    // The loop adds a spacing after each child, one too many. With padding 10, spacing 5 and
    // children of 50 and 30: 10 + 55 + 35 - 5 = 95. Without children the total stays at the
    // padding.
    if (!alongOtherAxis && !children.empty()) {
        totalMin -= m_spacing;
        totalPreferred -= m_spacing;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis) {
    const RectNode* self = rectNode();
    if (!self) return;
    const float size = SizeOn(*self, axis);
    const bool control = m_childControl[axis];
    const float alignment = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = m_vertical != (axis == 1);
    // Size is driven only under control; otherwise the child's own size is an input that SizeOn
    // reads back.
    const std::uint32_t drives =
        PositionDrives(axis) | (control ? (axis == 0 ? kDrivenSizeDeltaX : kDrivenSizeDeltaY) : 0u);
    std::vector<RectNode*> children = rectChildren();
    // The list is a copy, so the group's own order is untouched.
    if (m_reverse) std::reverse(children.begin(), children.end());

    if (alongOtherAxis) {
        const float innerSize = size - padding(axis);
        for (RectNode* child : children) {
            float min, preferred, flexible;
            GetChildSizes(*child, axis, min, preferred, flexible);
            // For a size of 200 with padding 20, the inner size is 180: a child preferring 120
            // gets 120, a flexible one 180, and one with a min of 190 gets 190 and overflows.
            const float required = std::clamp(innerSize, min, flexible > 0 ? std::max(min, size) : preferred);
            const float start = GetStartOffset(axis, required);
            Drive(*child, drives);
            if (control) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                SetChildAlongAxis(*child, axis, start + (required - SizeOn(*child, axis)) * alignment);
            }
        }
        return;
    }

    const float totalMin = axis == 0 ? minWidth() : minHeight();
    const float totalPreferred = axis == 0 ? preferredWidth() : preferredHeight();
    const float totalFlexible = axis == 0 ? flexibleWidth() : flexibleHeight();
    float pos = axis == 0 ? paddingLeft() : paddingTop();
    float flexibleMultiplier = 0;
    const float surplus = size - totalPreferred;
    if (surplus > 0) {
        if (totalFlexible == 0) {
            // Nothing can grow, so the children are aligned as one block; the offset is asked for
            // without the padding that the total includes.
            pos = GetStartOffset(axis, totalPreferred - padding(axis));
        } else {
            flexibleMultiplier = surplus / totalFlexible;
        }
    }
    float minMaxLerp = 0;
    // Equal totals would divide by zero. With min 100, preferred 200 and size 150 the factor is
    // 0.5, halfway for each child.
    if (totalMin != totalPreferred) minMaxLerp = std::clamp((size - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f);
    for (RectNode* child : children) {
        float min, preferred, flexible;
        GetChildSizes(*child, axis, min, preferred, flexible);
        // A surplus of 60 over a total flexible of 2 gives a multiplier of 30, so a child
        // preferring 50 with flexible 1 becomes 80. Without a surplus the multiplier is 0.
        const float childSize = min + (preferred - min) * minMaxLerp + flexible * flexibleMultiplier;
        Drive(*child, drives);
        if (control) {
            SetChildAlongAxis(*child, axis, pos, childSize);
        } else {
            SetChildAlongAxis(*child, axis, pos + (childSize - SizeOn(*child, axis)) * alignment);
        }
        // Advances by the share, not by the child's own size, so an uncontrolled child never
        // shifts the ones after it.
        pos += childSize + m_spacing;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1); }

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1); }

}  // namespace ardel::engine
