// Scripts and scenes reach the console: CS.Kiv.Console's statics and fields,
// its records, and a console read from a scene with its serialized fields.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/lua_env.h"
#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/scene/engine.h"
#include "platform/console/console.h"

namespace ardel::Kiv {
namespace {

// Runs Lua snippets and scene JSON against one engine and checks from both the script and the C++
// side that they reach the same console. The console keeps its lines, visibility and colours in
// process-wide statics, so the constructor and the destructor both put them back; a test therefore
// neither inherits state nor leaves any behind. The log sink is replaced meanwhile by one that
// does nothing, and engine lines stay out of the test output.
class ConsoleLuaTest : public ::testing::Test {
public:
    ConsoleLuaTest() {
        Reset();
        engine::Log::SetSink([](const engine::LogEntry&) {});
    }
    ~ConsoleLuaTest() override {
        engine::Log::SetSink({});
        Reset();
    }
    // The Warning colour is written back because a test assigns it from Lua, and the static would
    // carry that value into the next test.
    static void Reset() {
        Console::s_logs.clear();
        Console::m_isVisible = false;
        Console::maxLogs = 1000;
        Console::s_instance = nullptr;
        Console::ClearCachedLogs();
        Console::s_logTypeColors[engine::LogType::Warning] = engine::Color{1, 0.92156863f, 0.015686275f, 1};
    }
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "test"); }

    // Declared before `env`, so the engine is built first and destroyed last: the Lua environment
    // goes while the engine still exists.
    engine::Engine engine{std::make_unique<engine::FixedClock>(1.0 / 60)};
    lua::LuaEnv env;
};

TEST_F(ConsoleLuaTest, ScriptsAddReadAndConfigureTheConsole) {
    // GetInstance creates its console under the object named "Ardel", so this has to exist before
    // the first script runs.
    engine.CreateObject("Ardel");
    // Each record prints as message:type:trace. "one" has type Log, which is 3, and an empty
    // trace, hence "one:3:"; "three" passes its type as the plain number 2. The extra argument 7
    // leaves no mark in the record.
    EXPECT_EQ(Run(R"lua(
        local C = CS.Kiv.Console
        C.AddLog("one", "", CS.LogType.Log, 7)
        local c = C.GetInstance()
        assert(c == C.GetInstance() and c == C.s_instance)
        assert(c.sceneObject.name == "Console")
        C.AddLog("two", "at f()", CS.LogType.Error)
        c:HandleLog("three", "", 2)
        local out = {}
        for _, l in ipairs(C.s_logs) do out[#out + 1] = l.message .. ":" .. l.type .. ":" .. l.stackTrace end
        return table.concat(out, " ")
    )lua"),
              "one:3: two:0:at f() three:2:");
    // Three lines are already stored, so with maxLogs at 2 the fourth leaves "three" and "four":
    // count 2, first "three". Both keys are read before the assignment (96 and 27), and 282 is F1
    // read back after it.
    EXPECT_EQ(Run(R"lua(
        local C = CS.Kiv.Console
        local c = C.GetInstance()
        C.maxLogs = 2
        c:HandleLog("four", "", 3)
        local keys = c.toggleKey .. " " .. c.toggleKey2
        c.toggleKey = CS.KeyCode.F1
        return #C.s_logs .. " " .. C.s_logs[1].message .. " " .. keys .. " " .. c.toggleKey .. " " ..
               tostring(c.shakeToOpen) .. " " .. c.shakeAcceleration .. " " .. tostring(c.restrictLogCount) ..
               " " .. tostring(c.enableDrag) .. " " .. c.m_titleBarRect.width .. "x" .. c.m_titleBarRect.height ..
               " " .. c.m_windowRect.x .. "," .. c.m_windowRect.width .. " " .. tostring(C.IsOn) .. " " .. C.WindowId
    )lua"),
              "2 three 96 27 282 true 4 true false 10000x20 5,1270 true 3927");
    // The hints separate their words with no-break spaces.
    EXPECT_EQ(Run(R"lua(
        local C = CS.Kiv.Console
        return C.s_clearLabel.text .. "|" .. C.s_clearLabel.tooltip .. "|" .. C.s_collapseLabel.text .. "|" ..
               C.s_collapseLabel.tooltip
    )lua"),
              "Clear|Clear\u00a0the\u00a0contents\u00a0of\u00a0the\u00a0console.|Collapse|Hide\u00a0repeated\u00a0messages.");
    // w keeps the old colour although the table is assigned before it is formatted: 0.92156863 *
    // 255 gives 235. The assigned table names only Warning, yet Error still reads red 1, so the
    // assignment leaves unnamed types as they were.
    EXPECT_EQ(Run(R"lua(
        local C = CS.Kiv.Console
        local w = C.s_logTypeColors.Warning
        C.s_logTypeColors = { Warning = CS.Color(1, 0.5, 0, 1) }
        return string.format("%.0f %.0f %.0f %.1f %.0f", w.r * 255, w.g * 255, w.b * 255,
                             C.s_logTypeColors.Warning.g, C.s_logTypeColors.Error.r)
    )lua"),
              "255 235 4 0.5 1");
    EXPECT_EQ(Console::s_logTypeColors[engine::LogType::Warning].g, 0.5f);
    // "two" is reported although maxLogs = 2 has already pushed it out of s_logs: the cached
    // errors do not follow the list's cap.
    EXPECT_EQ(Run(R"lua(
        local C = CS.Kiv.Console
        local before = C.CachedLogString
        C.AddLog("bad", "at g()", CS.LogType.Exception)
        return "[" .. before .. "]" .. C.CachedLogString
    )lua"),
              "[#### GameUin:####\ntwo\nat f()\n]#### GameUin:####\ntwo\nat f()\nbad\nat g()\n");

    // Bad values are script errors naming the problem.
    for (const char* bad : {"CS.Kiv.Console.AddLog('x', '', 9)", "CS.Kiv.Console.GetInstance().toggleKey = 5",
                            "CS.Kiv.Console.s_logTypeColors = { Loud = CS.Color(1, 1, 1) }"}) {
        SCOPED_TRACE(bad);
        // The three scripts pass a log type number, a key number and a log type name that the
        // bindings do not accept.
        EXPECT_THROW(env.Run(bad, "bad"), lua::LuaError);
    }
}

TEST_F(ConsoleLuaTest, ASceneConsoleTakesItsFieldsAndIsTheInstance) {
    // One key is given by name and the other by number; both must come out as F2. The window
    // rectangle is an array of x, y, width and height.
    engine.LoadSceneNow(nlohmann::json::parse(R"({"objects": [
        {"name": "Ardel", "children": [
            {"name": "Console", "components": [{"type": "Kiv.Console", "fields": {
                "toggleKey": "F2", "toggleKey2": 283, "shakeToOpen": false, "shakeAcceleration": 9,
                "restrictLogCount": false, "enableDrag": true, "m_windowRect": [10, 20, 300, 200]}}]}]}]})"),
                        "Main", "test scene");
    // Read before any GetInstance call, so it is the scene load itself that must have set the
    // instance.
    Console* c = Console::s_instance.get();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Console::GetInstance(), c);
    EXPECT_EQ(c->toggleKey, engine::KeyCode::F2);
    EXPECT_EQ(c->toggleKey2, engine::KeyCode::F2);
    EXPECT_FALSE(c->shakeToOpen);
    EXPECT_EQ(c->shakeAcceleration, 9);
    EXPECT_FALSE(c->restrictLogCount);
    EXPECT_TRUE(c->enableDrag);
    EXPECT_EQ(c->m_windowRect, (engine::Rect{10, 20, 300, 200}));
    EXPECT_EQ(Run("return tostring(CS.Kiv.Console.GetInstance().toggleKey)"), "283");

    // Both toggle keys are F2 here, and one press must still flip the window once; a flip for each
    // key would leave it hidden.
    auto& input = engine::Input::Of(engine);
    input.FeedKey(engine::KeyCode::F2, true);
    engine.Tick();
    EXPECT_TRUE(Console::m_isVisible);

    EXPECT_THROW(engine.LoadSceneNow(nlohmann::json::parse(R"({"objects": [{"name": "x", "components": [
                     {"type": "Kiv.Console", "fields": {"toggleKey": "NoSuchKey"}}]}]})"),
                                     "Bad", "bad scene"),
                 std::exception);
}

}  // namespace
}  // namespace ardel::Kiv
