// Scripts reach the widgets and their events: a Lua function handed to
// AddListener runs when the widget raises the event, with the event's
// value, and RemoveListener(fn) takes that same function off.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bridge/lua_env.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

namespace ardel::lua {
namespace {

using namespace engine;

// Builds widgets from Lua, raises their events from C++ by calling the pointer handlers directly,
// and reads back what the script listeners recorded in global tables. The canvas is made in the
// constructor, and scripts look it up by name. Widgets and logs are kept in Lua globals because
// each Run is a separate chunk, whose locals are gone when it ends.
class UiWidgetsLuaTest : public ::testing::Test {
protected:
    UiWidgetsLuaTest() {
        // The size is set before the canvas is made; at 1280 by 720 the point (640, 360) used by
        // the tests is the middle of the screen.
        engine.SetScreenSize(1280, 720);
        engine.CreateObject("canvas")->AddComponent<Canvas>();
        engine.Tick();
    }
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "test"); }
    // A pointer record with just the position set; the other fields keep their defaults.
    static PointerEventData At(float x, float y) {
        PointerEventData d;
        d.position = {x, y};
        return d;
    }

    Engine engine{std::make_unique<FixedClock>(0.02)};
    LuaEnv env;
};

TEST_F(UiWidgetsLuaTest, ButtonClickReachesScriptListenersUntilRemoved) {
    // The order of the listeners matters: the failing one stands between two that record, and the
    // last one adds a further listener each time it runs.
    Run(R"(
        local o = CS.SceneObject("ok", CS.SceneObject.Find("canvas"))
        o:AddComponent("RectNode")
        button = o:AddComponent("Button")
        seen = {}
        function first() seen[#seen + 1] = "first" end
        button.onClick:AddListener(first)
        button.onClick:AddListener(function() error("broken listener") end)
        button.onClick:AddListener(function()
            seen[#seen + 1] = "second"
            button.onClick:AddListener(function() seen[#seen + 1] = "late" end)
        end)
        return ""
    )");
    auto* button = engine.Find("canvas")->Find("ok")->GetComponent<Button>();
    ASSERT_TRUE(button);
    auto click = At(640, 360);
    button->OnPointerClick(click);
    // The error in the second listener does not stop the third, and the "late" listener added
    // during this click does not run in it.
    EXPECT_EQ(Run("local s = table.concat(seen, ',') seen = {} return s"), "first,second");
    // Four were attached after the first click, so three remain; RemoveListener found the entry by
    // the same function value that was added.
    EXPECT_EQ(Run("button.onClick:RemoveListener(first) return tostring(button.onClick.listenerCount)"), "3");
    button->OnPointerClick(click);
    // The first "late" listener runs now, while the second one, added during this click, waits for
    // the next round.
    EXPECT_EQ(Run("local s = table.concat(seen, ',') seen = {} return s"), "second,late");
    Run("button.interactable = false return ''");
    button->OnPointerClick(click);
    // The click on the disabled button left no trace, or there would be more entries here. Invoke
    // from the script ignores interactable and runs the two "late" listeners gathered so far.
    EXPECT_EQ(Run("button.onClick:Invoke() return table.concat(seen, ',')"), "second,late,late");
    Run("button.onClick:RemoveAllListeners() return ''");
    EXPECT_EQ(button->onClick.listenerCount(), 0u);
    // The Lua global outlives the destroyed widget: using its event raises an error, and isNull
    // tells a script that the object is gone.
    engine.DestroyImmediate(button->sceneObject());
    EXPECT_THROW(Run("button.onClick:Invoke() return ''"), LuaError);
    EXPECT_EQ(Run("return tostring(CS.Object.isNull(button))"), "true");
}

TEST_F(UiWidgetsLuaTest, ValueEventsCarryTheirValues) {
    Run(R"(
        local canvas = CS.SceneObject.Find("canvas")
        local panel = CS.SceneObject("panel", canvas)
        panel:AddComponent("RectNode")
        group = panel:AddComponent("ToggleGroup")
        log = {}
        toggles = {}
        for i = 1, 2 do
            local o = CS.SceneObject("t" .. i, panel)
            o:AddComponent("RectNode")
            local t = o:AddComponent("Toggle")
            t.group = group
            t.onValueChanged:AddListener(function(on) log[#log + 1] = "t" .. i .. "=" .. tostring(on) end)
            toggles[i] = t
        end
        toggles[1].isOn = true
        toggles[2].isOn = true

        local so = CS.SceneObject("slider", canvas)
        so:AddComponent("RectNode").sizeDelta = CS.Vector2(200, 20)
        slider = so:AddComponent("Slider")
        slider.maxValue = 10
        slider.wholeNumbers = true
        slider.onValueChanged:AddListener(function(v) log[#log + 1] = "slider=" .. v end)
        slider.value = 3.6

        local view = CS.SceneObject("view", canvas)
        view:AddComponent("RectNode").sizeDelta = CS.Vector2(200, 200)
        local content = CS.SceneObject("content", view):AddComponent("RectNode")
        content.anchorMin = CS.Vector2(0, 1)
        content.anchorMax = CS.Vector2(0, 1)
        content.pivot = CS.Vector2(0, 1)
        content.sizeDelta = CS.Vector2(400, 400)
        scroll = view:AddComponent("ScrollView")
        scroll.content = content
        scroll.movementType = 0
        scroll.onValueChanged:AddListener(function(p) log[#log + 1] = string.format("scroll=%.2f,%.2f", p.x, p.y) end)
        return table.concat(log, " ") .. " | " .. #group:ActiveToggles() .. " " .. tostring(group:AnyTogglesOn())
    )");
    // Turning t2 on makes the group switch t1 off, and t1=false is reported before t2=true. With
    // wholeNumbers set, 3.6 becomes 4 before the listener sees it.
    EXPECT_EQ(Run("return table.concat(log, ' ')"), "t1=true t1=false t2=true slider=4");
    // Emptied before the first tick, so the single entry expected at the end also shows that the
    // first look raises no event.
    Run("log = {} return ''");
    engine.Tick();  // the scroll view takes its first look
    auto* scroll = engine.Find("canvas")->Find("view")->GetComponent<ScrollView>();
    auto press = At(640, 360);
    scroll->OnBeginDrag(press);
    auto moved = At(600, 400);
    scroll->OnDrag(moved);
    scroll->OnEndDrag(moved);
    // Ends any leftover motion, so the tick that follows leaves the content where the drag put it.
    scroll->StopMovement();
    engine.Tick();
    // The 400 wide content can travel 200 in a 200 wide view. The drag goes 40 left and 40 up: 40
    // / 200 = 0.20 across, and 1 - 40 / 200 = 0.80 down from the top.
    EXPECT_EQ(Run("return table.concat(log, ' ')"), "scroll=0.20,0.80");
    EXPECT_EQ(Run("return string.format('%.2f %s', scroll.horizontalNormalizedPosition, tostring(scroll.dragging))"),
              "0.20 false");
}

}  // namespace
}  // namespace ardel::lua
