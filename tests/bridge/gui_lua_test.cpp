// Scripts draw with CS.Gui from a GUI callback: a button pressed by input
// at the rect the GUI reports reaches the script on its release frame,
// windows and scroll views hand their state back, and the callback goes
// with its environment. The last case runs the ardel program itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridge/lua_env.h"
#include "engine/assets/image_codec.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/scene/engine.h"
#include "tests/app/ardel_process.h"
#include "tests/support/temp_dir.h"

namespace ardel {
namespace {

class GuiLuaTest : public ::testing::Test {
public:
    GuiLuaTest() { eng.SetScreenSize(400, 300); }
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "gui"); }
    double Number(const std::string& code) { return env.Run<double>(code, "gui"); }

    engine::Engine eng{std::make_unique<engine::FixedClock>(1.0 / 60)};
    lua::LuaEnv env;
};

constexpr const char* kTestWindow = R"(
    frame, presses, collapse = 0, {}, false
    rect, scroll = CS.Rect(10, 10, 300, 250), CS.Vector2(0, 0)
    id = CS.Gui.AddCallback(function()
        frame = frame + 1
        rect = CS.Gui.Window(3927, "Console", rect, function()
            scroll = CS.Gui.BeginScrollView(1, CS.Vector2(0, -40), scroll, 15, 15)
            for i = 1, 50 do CS.Gui.Label("line " .. i, 30, CS.Color(1, 0, 0, 1)) end
            scroll = CS.Gui.EndScrollView()
            view = CS.Gui.LastRect()
            CS.Gui.BeginHorizontal()
            if CS.Gui.Button("Clear", "Clear the contents of the console.") then presses[#presses + 1] = frame end
            button = CS.Gui.LastRect()
            collapse = CS.Gui.Toggle("Collapse", collapse, "Hide repeated messages.")
            CS.Gui.EndHorizontal()
        end, true)
    end)
    return ""
)";

TEST_F(GuiLuaTest, ScriptButtonTogglesWindowAndScrollViewAnswerInput) {
    Run(kTestWindow);
    eng.Tick();
    auto& input = engine::Input::Of(eng);
    auto at = [&](const std::string& rect) {
        const double x = Number("return " + rect + ".x + " + rect + ".width / 2");
        const double y = Number("return " + rect + ".y + " + rect + ".height / 2");
        input.FeedMousePosition({static_cast<float>(x), static_cast<float>(300 - y)});
    };
    at("button");
    input.FeedMouseButton(0, true);
    eng.Tick();
    input.FeedMouseButton(0, false);
    eng.Tick();
    eng.Tick();
    EXPECT_EQ(Run("return table.concat(presses, ',')"), "3");

    at("view");
    input.FeedScroll({0, -2});
    eng.Tick();
    EXPECT_GT(Number("return scroll.y"), 0);

    // Dragging the title strip moves the window the script keeps.
    input.FeedMousePosition({100, 300 - 15});
    input.FeedMouseButton(0, true);
    eng.Tick();
    input.FeedMousePosition({130, 300 - 35});
    eng.Tick();
    input.FeedMouseButton(0, false);
    eng.Tick();
    EXPECT_EQ(Run("return rect.x .. ',' .. rect.y .. ',' .. rect.width"), "40,30,300");
    EXPECT_EQ(Run("return table.concat(presses, ',') .. ' ' .. tostring(collapse)"), "3 false");
}

TEST_F(GuiLuaTest, CallbacksGoWithRemoveAndWithTheirEnvironment) {
    Run(kTestWindow);
    auto& gui = engine::Gui::Of(eng);
    EXPECT_EQ(gui.callbackCount(), 1u);
    EXPECT_EQ(Run("return tostring(CS.Gui.RemoveCallback(id)) .. tostring(CS.Gui.RemoveCallback(id))"), "truefalse");
    EXPECT_EQ(gui.callbackCount(), 0u);
    Run(kTestWindow);
    eng.Tick();
    EXPECT_EQ(Number("return frame"), 1);
    env.Dispose();
    eng.Tick();
    EXPECT_EQ(gui.callbackCount(), 0u);
}

TEST_F(GuiLuaTest, DrawingOutsideACallbackIsALuaError) {
    EXPECT_EQ(Run("local ok, e = pcall(CS.Gui.Button, 'x') return e"), "Gui.Button: only inside a GUI callback");
    Run(R"(
        CS.Gui.AddCallback(function()
            local ok, e = pcall(CS.Gui.Window, 1, "t", CS.Rect(0, 0, 0 / 0, 1), function() end)
            err = e
            local ok2, e2 = pcall(CS.Gui.EndHorizontal)
            err2 = e2
        end)
        return ""
    )");
    eng.Tick();
    EXPECT_EQ(Run("return err"), "Gui.Window: numbers must be finite");
    EXPECT_EQ(Run("return err2"), "Gui.EndHorizontal: no horizontal row is open here");
}

// The ardel program: a script's GUI callback feeds the pointer itself (as a
// Lua test harness would) at the rect the GUI reported, and sees the press.
TEST(GuiLuaCommandTest, ScriptSeesItsButtonPressUnderArdelLua) {
    const std::string chunk = R"LUA(
        local frame, b = 0, nil
        CS.Gui.AddCallback(function()
            frame = frame + 1
            CS.Gui.Window(1, "Buttons", CS.Rect(50, 40, 200, 120), function()
                if CS.Gui.Button("Press me", "a hint") then print("pressed in frame " .. frame) end
                b = CS.Gui.LastRect()
            end)
            local h = CS.Screen.height
            if frame == 2 then
                CS.Input.FeedMousePosition(b.x + b.width / 2, h - (b.y + b.height / 2))
                CS.Input.FeedMouseButton(0, true)
            elseif frame == 3 then
                CS.Input.FeedMouseButton(0, false)
            end
        end)
    )LUA";
    auto r = ardel_test::RunArdel("lua --frames 6 -e '" + chunk + "'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output, "pressed in frame 4\n");
}

// A script's window in a screen capture: the title bar at the rect given.
TEST(GuiLuaCommandTest, ScriptWindowShowsInTheCapture) {
    testsupport::TempDir tmp{"gui-capture"};
    const std::string png = (tmp.path() / "gui.png").string();
    const std::string chunk = R"LUA(
        local frame = 0
        CS.Gui.AddCallback(function()
            frame = frame + 1
            CS.Gui.Window(1, "Shown", CS.Rect(50, 40, 200, 120), function() CS.Gui.Label("text") end)
            -- The capture holds what the GUI drew in the frame before.
            if frame == 3 then CS.ScreenCapture.Capture(")LUA" + png + R"LUA(") end
        end)
    )LUA";
    auto r = ardel_test::RunArdel("lua --frames 4 -e '" + chunk + "'");
    ASSERT_EQ(r.code, 0) << r.output;
    std::ifstream in(png, std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto image = engine::codec::DecodeImage(bytes.str(), 1 << 14);
    ASSERT_TRUE(image);
    auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * image->width + x) * 4;
        return std::vector<int>{image->rgba[i], image->rgba[i + 1], image->rgba[i + 2], image->rgba[i + 3]};
    };
    EXPECT_EQ(at(150, 43), (std::vector<int>{41, 74, 122, 255}));  // the focused title bar
    EXPECT_EQ(at(49, 43), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(at(150, 161), (std::vector<int>{0, 0, 0, 255}));  // below the window
}

}  // namespace
}  // namespace ardel
