// Scripts read input, key codes and touches, hit-test and select through
// CS.Input and CS.EventSystem, and hand event records to Execute.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/engine_classes_lua.h"
#include "bridge/lua_env.h"
#include "bridge/lua_ref.h"
#include "engine/engine_classes.h"
#include "engine/scene/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_node.h"

namespace ardel {
namespace {

using ::testing::HasSubstr;
using lua::LuaEnv;

// Feeds input and pointer events through Lua chunks and checks what scripts read back, mostly as
// one joined string. The fixture holds one engine and one Lua environment: Run returns a chunk's
// result, ErrorOf the message it failed with. Both tests call engine.Tick() between feeding input
// and reading it. Globals set in one Run, such as a and b, stay for the later ones.
class UiEventsLuaTest : public ::testing::Test {
protected:
    UiEventsLuaTest()
        : engine(std::make_unique<engine::FixedClock>(0.02)),
          // The classes are registered once, at start-up (registering them again
          // would leave the classes other folders bound on the old base).
          env() {}
    template <class R = std::string>
    R Run(const std::string& code) {
        return env.Run<R>(code, "t");
    }
    // Returns the LuaError text, or "no error" when the code runs through, so a missing error
    // shows up as a readable mismatch in the substring checks.
    std::string ErrorOf(const std::string& code) {
        try {
            env.Run(code, "t");
        } catch (const lua::LuaError& e) {
            return e.what();
        }
        return "no error";
    }
    engine::Engine engine;
    LuaEnv env;
};

TEST_F(UiEventsLuaTest, InputReadsKeysMouseTouchesAndAcceleration) {
    Run<void>(R"(
        CS.Input.FeedKey(CS.KeyCode.Space, true)
        CS.Input.FeedKey("F3", true)
        CS.Input.FeedMousePosition(12, 34)
        CS.Input.FeedMouseButton(0, true)
        CS.Input.FeedScroll(0, -2)
        CS.Input.FeedTouch(3, CS.TouchPhase.Began, 5, 6)
        CS.Input.FeedAcceleration(0, 0, -3)
    )");
    // One tick lies between the feeds and the reads; the GetKeyDown and GetMouseButtonDown checks
    // expect the presses fed just before it.
    engine.Tick();
    EXPECT_EQ(Run(R"(
        local t = CS.Input.GetTouch(0)
        return table.concat({tostring(CS.Input.GetKeyDown("Space")), tostring(CS.Input.GetKey(CS.KeyCode.F3)),
            tostring(CS.Input.GetKeyUp("A")), tostring(CS.Input.GetMouseButtonDown(0)),
            CS.Input.mousePosition.x .. "," .. CS.Input.mousePosition.y, CS.Input.mouseScrollDelta.y,
            CS.Input.touchCount, t.fingerId, t.phase == CS.TouchPhase.Began and "began" or "other",
            t.position.y, CS.Input.acceleration.z}, " ")
    )"), "true true false true 12,34 -2 1 3 began 6 -3");
    // Key names are matched with their case: "Space" was accepted above, 'space' is refused.
    EXPECT_THAT(ErrorOf("CS.Input.GetKey('space')"), HasSubstr("unknown key code 'space'"));
    EXPECT_THAT(ErrorOf("CS.Input.GetKey(1234)"), HasSubstr("unknown key code 1234"));
    // GetTouch takes an index below touchCount, not a finger id: the one touch is index 0 although
    // its finger is 3.
    EXPECT_THAT(ErrorOf("CS.Input.GetTouch(5)"), HasSubstr("touch 5 of 1"));
}

TEST_F(UiEventsLuaTest, EventSystemHitTestsSelectsAndDelivers) {
    // Graphic itself is no content class (widgets are); the scene is made here.
    engine::SceneObject* canvas = engine.CreateObject("canvas");
    canvas->AddComponent<engine::Canvas>();
    for (auto [name, x] : {std::pair{"a", 0.0f}, std::pair{"b", 50.0f}}) {
        engine::SceneObject* o = engine.CreateObject(name, canvas);
        o->AddComponent<engine::Graphic>();
        // The two 100 by 100 graphics overlap: a spans x 0 to 100 and b spans 50 to 150, so x = 60
        // lies in both and x = 20 in a alone.
        o->transform().asRectNode()->SetLayout({0, 0}, {0, 0}, {0, 0}, {x, 0}, {100, 100});
    }
    Run<void>("a = CS.SceneObject.Find('a') b = CS.SceneObject.Find('b')");
    // Both graphics hold (60, 10), and b, created after a, is listed first.
    EXPECT_EQ(Run(R"(
        local names = {}
        for _, o in ipairs(CS.EventSystem.RaycastAll(60, 10)) do names[#names + 1] = o.name end
        return table.concat(names, ",")
    )"), "b,a");
    EXPECT_EQ(Run("CS.EventSystem.currentSelectedObject = a return CS.EventSystem.currentSelectedObject.name"), "a");
    Run<void>("CS.Input.FeedMousePosition(20, 20)");
    engine.Tick();
    EXPECT_TRUE(Run<bool>("return CS.EventSystem.IsPointerOverObject()"));
    EXPECT_EQ(Run("return CS.EventSystem.GetPointerEventData(-1).pointerEnter.name"), "a");
    // Object a was given no handler for the click, so Execute reports false. The record keeps what
    // the script set, and the unset pointerPress reads as nil.
    EXPECT_EQ(Run(R"(
        local d = CS.PointerEventData()
        d.position = CS.Vector2(1, 2); d.button = 1; d.clickCount = 2; d:Use()
        local took = CS.EventSystem.Execute(a, "PointerClick", d)
        return table.concat({tostring(took), d.position.y, d.button, d.clickCount, tostring(d.used),
                             tostring(d.pointerPress == nil)}, " ")
    )"), "false 2 1 2 true true");
    EXPECT_THAT(ErrorOf("CS.EventSystem.Execute(a, 'Poke', CS.PointerEventData())"), HasSubstr("unknown pointer event 'Poke'"));
    // The range is checked at the assignment itself, before any event is sent.
    EXPECT_THAT(ErrorOf("CS.PointerEventData().button = 4"), HasSubstr("button is 0 (left), 1 (right) or 2"));
}

}  // namespace
}  // namespace ardel
