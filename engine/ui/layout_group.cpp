/*
 * Gathers the children a layout group arranges and gives derived groups the arithmetic and
 * bookkeeping to place them. In a pass the horizontal input step has to come first: it refills the
 * child list and resets the record of driven properties that the placing steps then add to.
 * Changes to the group place nothing at once; they mark its rect node, and the work waits for the
 * rebuild.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <stdexcept>

#include "engine/scene/scene_object.h"
#include "engine/ui/layout_utility.h"
#include "engine/ui/ui_system.h"

namespace ardel::engine {

void LayoutGroup::SetChildAlignment(TextAnchor a) {
    if (static_cast<int>(a) < 0 || static_cast<int>(a) > 8) throw std::out_of_range("childAlignment is 0 (upper left) .. 8 (lower right)");
    Set(m_childAlignment, a);
}

RectNode* LayoutGroup::rectNode() const { return sceneObject() ? transform().asRectNode() : nullptr; }

void LayoutGroup::CalculateLayoutInputHorizontal() {
    m_rectChildren.clear();
    SceneObject* obj = sceneObject();
    if (!obj) return;
    for (std::size_t i = 0; i < obj->childCount(); ++i) {
        SceneObject* child = obj->GetChild(i);
        if (!child->activeInHierarchy() || child->destroy_pending()) continue;
        RectNode* rn = child->transform().asRectNode();
        if (!rn || layout_utility::IgnoresLayout(*rn)) continue;
        m_rectChildren.push_back(rn);
    }
    // Needs the refilled list: children still in it keep their entry with the properties reset,
    // and those that left lose this group as driver.
    ReleaseDriven(false);
}

void LayoutGroup::SetDirty() {
    if (!isActiveAndEnabled()) return;
    if (RectNode* rn = rectNode()) UiSystem::Of(engine()).MarkLayoutForRebuild(*rn);
}

void LayoutGroup::OnEnable() {
    // A group lays out rect nodes, and is one itself.
    if (!rectNode()) sceneObject()->AddComponent<RectNode>();
    SetDirty();
}

void LayoutGroup::OnDisable() {
    ReleaseDriven(true);
    m_rectChildren.clear();
    // The layout around it (an enclosing group, a fitter) sees it gone.
    if (RectNode* rn = rectNode()) UiSystem::Of(engine()).MarkLayoutForRebuild(*rn);
}

void LayoutGroup::OnDestroy() { ReleaseDriven(true); }

void LayoutGroup::OnRectDimensionsChanged() { SetDirty(); }

void LayoutGroup::OnTransformChildrenChanged() { SetDirty(); }

void LayoutGroup::OnTransformParentChanged() { SetDirty(); }

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    const int a = static_cast<int>(m_childAlignment);
    // The values run in rows of three, so the remainder is the column and the quotient the row:
    // LowerCenter (7) gives 7 % 3 = 1, hence 0.5 across, and 7 / 3 = 2, hence 1 down.
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    const RectNode* rn = rectNode();
    const float size = rn ? (axis == 0 ? rn->rect().width : rn->rect().height) : 0;
    // With width 200, padding 10 + 10 and content 100 the surplus is 80, so centred content starts
    // at 10 + 40 = 50. Oversized content makes the surplus negative, and centring then lets it
    // stick out on both sides.
    const float surplus = size - padding(axis) - requiredSpaceWithoutPadding;
    return (axis == 0 ? m_padding[0] : m_padding[2]) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    m_totalMin[axis] = totalMin;
    m_totalPreferred[axis] = totalPreferred;
    m_totalFlexible[axis] = totalFlexible;
}

void LayoutGroup::SetChildAlongAxis(RectNode& child, int axis, float pos, float size) {
    child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectNode::Edge::Left : RectNode::Edge::Top, pos, size);
}

void LayoutGroup::SetChildAlongAxis(RectNode& child, int axis, float pos) {
    SetChildAlongAxis(child, axis, pos, axis == 0 ? child.rect().width : child.rect().height);
}

void LayoutGroup::Drive(RectNode& child, std::uint32_t properties) {
    auto it = std::find_if(m_driven.begin(), m_driven.end(), [&](const Driven& d) { return d.node.get() == &child; });
    if (it == m_driven.end()) it = m_driven.insert(m_driven.end(), Driven{Handle<RectNode>(&child), 0});
    // Flags add up within a pass, so driving the child on a second axis keeps those of the first,
    // and the driver is handed the whole set.
    it->properties |= properties;
    child.AddDriver(*this, it->properties);
}

void LayoutGroup::ReleaseDriven(bool all) {
    std::erase_if(m_driven, [&](Driven& d) {
        RectNode* rn = d.node.get();
        // The handle no longer resolves, so the entry goes without a driver to remove.
        if (!rn) return true;
        if (!all && std::find(m_rectChildren.begin(), m_rectChildren.end(), rn) != m_rectChildren.end()) {
            d.properties = 0;  // a new pass: gathered afresh
            return false;
        }
        rn->RemoveDriver(*this);
        return true;
    });
}

}  // namespace ardel::engine
