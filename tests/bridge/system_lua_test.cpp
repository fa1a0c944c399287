// The system facilities as scripts use them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bridge/lua_env.h"
#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "support/temp_dir.h"

namespace ardel {
namespace {

using ::testing::ElementsAre;

// Drives the engine's system classes from Lua and has each chunk join its results into one string,
// which is compared whole. The fixture holds an engine on a fixed clock and a Lua environment, and
// it collects log entries as "type: text" lines through the log sink. Because env is declared
// after eng, it is destroyed first, while the engine still exists.
class SystemLuaTest : public ::testing::Test {
public:
    SystemLuaTest() {
        engine::Log::SetSink([this](const engine::LogEntry& e) {
            lines.push_back(std::string(engine::LogTypeName(e.type)) + ": " + e.condition);
        });
    }
    // The sink captures this and writes to lines, so it is removed here, before the members are
    // destroyed.
    ~SystemLuaTest() override { engine::Log::SetSink(nullptr); }
    std::vector<std::string> lines;
    engine::Engine eng{std::make_unique<engine::FixedClock>(0.02)};
    lua::LuaEnv env;
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "system"); }
};

TEST_F(SystemLuaTest, DebugLogAndDeviceFacts) {
    // Enabling the gyroscope leaves it false, and starting the location service moves its status
    // from Stopped to Failed; each also logs a warning.
    EXPECT_EQ(Run(R"(
        CS.Debug.Log("one"); CS.Debug.LogWarning("two"); CS.Debug.LogError("three")
        CS.Input.gyro.enabled = true
        local loc = CS.Input.location
        local before = loc.status
        loc:Start()
        CS.Screen.sleepTimeout = CS.SleepTimeout.NeverSleep
        return table.concat({ tostring(CS.Application.platform == CS.RuntimePlatform.LinuxPlayer),
            tostring(CS.Application.isMobilePlatform), tostring(CS.Input.gyro.enabled),
            tostring(before == CS.LocationServiceStatus.Stopped), tostring(loc.status == CS.LocationServiceStatus.Failed),
            tostring(CS.Screen.sleepTimeout), tostring(CS.LogType.Warning) }, " "))"),
              "true false false true true -1 2");
    // ElementsAre wants exactly these entries in this order, so an extra log line fails the test
    // too.
    EXPECT_THAT(lines, ElementsAre("Log: one", "Warning: two", "Error: three",
                                   "Warning: gyroscope: not available on this device",
                                   "Warning: location service: not available on this device"));
}

TEST_F(SystemLuaTest, DatesAndSpans) {
    // The current time varies, so only differences, ranges and lengths are compared. 90 minutes
    // split into 1 hour and 30 minutes, and 3725 seconds into 1 hour, 2 minutes and 5 seconds; the
    // added 500 ms leave Seconds at 5.
    EXPECT_EQ(Run(R"(
        local now = CS.DateTime.Now
        local later = now:AddMinutes(90)
        local span = later - now
        local t = CS.TimeSpan.FromSeconds(3725) + CS.TimeSpan.FromMilliseconds(500)
        return table.concat({ span.TotalMinutes, span.Hours, span.Minutes, t.Hours, t.Minutes, t.Seconds,
            tostring(now < later), tostring(now + span == later), #now:ToString("%Y-%m-%d"),
            tostring(now.Month >= 1 and now.Month <= 12) }, " "))"),
              "90 1 30 1 2 5 true true 10 true");
}

TEST_F(SystemLuaTest, DirectoriesAndTheirErrors) {
    testsupport::TempDir tmp{"system-lua"};
    env.Globals().Set("root", tmp.path().string());
    // The directory a holds b, x.txt and y.lua, so the pattern finds one file and the listing one
    // directory. Delete with false fails because a is not empty; with true it removes the whole
    // tree, after which GetFiles raises an error.
    EXPECT_EQ(Run(R"(
        CS.Directory.CreateDirectory(root .. "/a/b")
        io.open(root .. "/a/x.txt", "w"):close()
        io.open(root .. "/a/y.lua", "w"):close()
        local files = CS.Directory.GetFiles(root .. "/a", "*.txt")
        local dirs = CS.Directory.GetDirectories(root .. "/a")
        local ok, err = pcall(CS.Directory.Delete, root .. "/a", false)
        CS.Directory.Delete(root .. "/a", true)
        local _, bad = pcall(CS.Directory.GetFiles, root .. "/a")
        return table.concat({ #files, files[1]:match("[^/]+$"), #dirs, tostring(ok),
            tostring(CS.Directory.Exists(root .. "/a")), tostring(bad:find("no such directory") ~= nil) }, " "))"),
              "1 x.txt 1 false false true");
}

TEST_F(SystemLuaTest, CurvesShadersAndTheCamera) {
    // The key added at 0.5 gets index 1, counted from 0. With Loop, time 1.5 wraps to 0.5 and
    // lands exactly on that key, so the result is 1 whatever the tangents are.
    EXPECT_EQ(Run(R"(
        local c = CS.AnimationCurve({ CS.Keyframe(0, 0), CS.Keyframe(1, 2, 2, 2) })
        local i = c:AddKey(0.5, 1)
        c.postWrapMode = CS.WrapMode.Loop
        CS.Camera.main.backgroundColor = CS.Color(1, 0, 0, 1)
        return table.concat({ c.length, i, c:Evaluate(1.5), tostring(CS.ScreenCapture.clearColor == CS.Color(1, 0, 0, 1)),
            CS.Shader.Find("Svga/Layer").name, tostring(CS.Shader.Find("Missing/Shader")), CS.Camera.main.pixelHeight }, " "))"),
              "3 1 1 true Svga/Layer nil 720");
}

TEST_F(SystemLuaTest, TimedWaitsAndTheCollector) {
    // junk must be set to nil before the second reading, or its tables stay reachable. The margin
    // of 500000 asks for just 25 bytes from each of the 20000 tables.
    EXPECT_EQ(Run(R"(
        local w = CS.WaitForSeconds(0.25)
        local junk = {}
        for i = 1, 20000 do junk[i] = { i } end
        local full = CS.GC.GetTotalMemory(false)
        junk = nil
        local collected = CS.GC.GetTotalMemory(true)
        return tostring(w.seconds) .. " " .. tostring(full > collected + 500000 and collected > 0))"),
              "0.25 true");
}

}  // namespace
}  // namespace ardel
