#pragma once
// Keeps the list object's rect in step with its ScrollList: anchors
// stretched over the scroll view, the pivot at the top-left (a vertical
// list) or the bottom-left (a horizontal one), and the size the list asks for.
#include "engine/ui/grid_layout_group.h"
#include "ui/scroll_list/transform_driver.h"

namespace ardel::Components {
class ScrollList;
}

namespace ardel::Components::Driver {

class ScrollListDriver : public TransformDriver {
public:
    void OnChange() override;
    ScrollList* scrollList();

private:
    engine::Handle<ScrollList> m_scrollList;
};

}  // namespace ardel::Components::Driver
