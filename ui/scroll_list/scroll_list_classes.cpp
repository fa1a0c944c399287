// The scene classes of the recycling scroll list. Fields:
//   Components.ScrollList                  "luaScriptName" (text), "mItemCount" (whole number)
//   Assets.Scripts.Components.ScrollListItem "luaScriptName" (text)
//   Components.Driver.TransformDriver, Components.Driver.ScrollListDriver: none
#include "engine/scene/component_registry.h"
#include "ui/scroll_list/scroll_list.h"
#include "ui/scroll_list/scroll_list_driver.h"
#include "ui/scroll_list/scroll_list_item.h"

namespace ardel {

// Runs its body once per process: the static flag turns repeat calls into no-ops, so none of the
// four class names is registered twice.
void RegisterScrollListClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& registry = engine::ComponentRegistry::Instance();
    // Scene data can fill just the fields named here; the rest of the list's state keeps its
    // in-class defaults until code sets it.
    registry.Register<Components::ScrollList>("Components.ScrollList")
        .Field("luaScriptName", &Components::ScrollList::luaScriptName)
        .Field("mItemCount", &Components::ScrollList::mItemCount);
    registry.Register<Assets::Scripts::Components::ScrollListItem>("Assets.Scripts.Components.ScrollListItem")
        .Field("luaScriptName", &Assets::Scripts::Components::ScrollListItem::luaScriptName);
    registry.Register<Components::Driver::TransformDriver>("Components.Driver.TransformDriver");
    // TransformDriver is registered just above, ahead of the class that names it as its base.
    registry.Register<Components::Driver::ScrollListDriver>("Components.Driver.ScrollListDriver")
        .Base<Components::Driver::TransformDriver>();
}

}  // namespace ardel
