// Script bindings of the guide mask:
//   local mask = go:AddComponent("GuideHighlightMask")
//   mask.arrow = button.transform            -- the target's rect node, or nil
//   mask.color = CS.Color(0, 0, 0, 0.6)
//   mask:OnClickCallback(function(blocked) ... end)
#include <utility>

#include "bridge/binding.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_node.h"
#include "ui/guide/guide_highlight_mask.h"
#include "ui/listeners/handler_lua.h"

namespace ardel {

void RegisterGuideBindings() {
    using ui::GuideHighlightMask;
    lua::Class<GuideHighlightMask> cls("GuideHighlightMask");
    cls.Base<engine::Graphic>()
        .Property("arrow", &GuideHighlightMask::target, &GuideHighlightMask::SetTarget)
        .Field("center", &GuideHighlightMask::center)
        .Field("size", &GuideHighlightMask::size)
        .Method<&GuideHighlightMask::DoUpdate>("DoUpdate")
        .Method("OnClickCallback",
                [](GuideHighlightMask& m, lua::LuaRef fn) {
                    m.OnClickCallback(ui::lua_glue::FromScript<void, bool>(std::move(fn), "OnClickCallback"));
                })
        .Params("callback")
        // The drawn hole in the mask's local space (for tools and tests).
        .Property("holeRect", &GuideHighlightMask::HoleRect);
    auto [get, set] = ui::lua_glue::HandlerProperty(&GuideHighlightMask::m_onMessage, "m_onMessage");
    cls.Property("m_onMessage", get, set);
}

}  // namespace ardel
