/*
 * Fits the list object's rect to the content size that its ScrollList reports, with the pivot
 * chosen from the grid's start axis.
 */
#include "ui/scroll_list/scroll_list_driver.h"

#include "engine/scene/scene_object.h"
#include "ui/scroll_list/scroll_list.h"

namespace ardel::Components::Driver {

ScrollList* ScrollListDriver::scrollList() {
    // The lookup repeats for as long as the handle is empty, so a list added after the driver is
    // still found.
    if (!m_scrollList) m_scrollList = sceneObject()->GetComponent<ScrollList>();
    return m_scrollList.get();
}

void ScrollListDriver::OnChange() {
    ScrollList* list = scrollList();
    engine::RectNode* r = rect();
    if (!r) return;
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({1, 1});
    r->SetLocalScale({1, 1, 1});
    if (!list) return;
    const engine::Vector2 size = list->ContentSize();
    // A zero width or height keeps the old pivot and size, though anchors and scale are already
    // set.
    if (size.x == 0 || size.y == 0) return;
    // Read afresh: the grid's start axis may have changed since the last change.
    auto* grid = sceneObject()->GetComponent<engine::GridLayoutGroup>();
    const bool horizontalAxis = !grid || grid->startAxis() == engine::GridLayoutGroup::Axis::Horizontal;
    r->SetPivot(horizontalAxis ? engine::Vector2{0, 1} : engine::Vector2{0, 0});
    r->SetSizeWithCurrentAnchors(engine::RectNode::Axis::Vertical, size.y);
    r->SetSizeWithCurrentAnchors(engine::RectNode::Axis::Horizontal, size.x);
}

}  // namespace ardel::Components::Driver
