// The tween runner from scripts: chained setters give back the same value,
// a script sequence and its callbacks against fixed frames, value tweens
// over script getters and setters, shortcuts on engine objects, kill by id
// and target, parameters, custom and stop-motion eases, errors, and what
// happens to a script's tweens when its environment goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/lua_env.h"
#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "engine/tween/tween_runner.h"
#include "script/register.h"

namespace ardel::lua {
namespace {

using ::testing::HasSubstr;

// Starts tweens from Lua, advances the engine by a set number of frames and then reads the outcome
// back from Lua globals, from the runner or from the captured log. Each tick is 0.125 seconds, so
// eight make one second, and the step is exact in binary, which lets the tests compare values as
// exact text. Chunks of one test share an environment, so tweens and tables kept in globals can be
// inspected after the ticks.
class TweenLuaTest : public ::testing::Test {
public:
    TweenLuaTest() {
        RegisterClasses();
        logId = engine::Log::AddListener([this](const engine::LogEntry& e) { logs.push_back(e.condition); });
    }
    // The listener writes to logs, which is destroyed before env and engine, so it has to be
    // removed before any member goes.
    ~TweenLuaTest() override { engine::Log::RemoveListener(logId); }
    std::string Run(const std::string& code) { return env->Run<std::string>(code, "test"); }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) engine.Tick();
    }

    engine::Engine engine{std::make_unique<engine::FixedClock>(0.125)};
    // Held by pointer so that a test can destroy the environment early while the engine keeps
    // ticking.
    std::unique_ptr<LuaEnv> env = std::make_unique<LuaEnv>();
    std::vector<std::string> logs;
    std::uint64_t logId = 0;
};

TEST_F(TweenLuaTest, SettersChainOnOneValueOfTheTweensOwnClass) {
    // Two loops of 1 second give a Duration of 2; the delay of 0.5 is not counted. The pattern
    // ^%a+ keeps only the leading letters of tostring, the class name.
    EXPECT_EQ(Run(R"(
        local o = CS.SceneObject("o")
        local t = CS.TweenExtensions.Scale(o.transform, 2, 1)
        local same = t:SetEase(CS.Ease.Linear):SetLoops(2, CS.LoopType.Yoyo):SetDelay(0.5):SetId("grow") == t
        local s = CS.TweenRunner.Sequence()
        return table.concat({tostring(same), tostring(t):match("^%a+"), tostring(s):match("^%a+"),
                             tostring(t.tweenType == CS.TweenType.Tweener), tostring(s.tweenType),
                             tostring(t:Duration()), t.id, tostring(t.target == o.transform)}, " ")
    )"), "true TweenerCore Sequence true 1 2 grow true");
}

TEST_F(TweenLuaTest, AScriptSequenceRunsOnTheFrameClock) {
    Run(R"(
        log = {}
        v = 0
        local function note(s) return function() log[#log + 1] = s end end
        local t = CS.TweenRunner.To(function() return v end, function(x) v = x end, 10, 0.5):SetEase(CS.Ease.Linear)
        seq = CS.TweenRunner.Sequence()
        seq:Append(t):AppendInterval(0.25):AppendCallback(note("after"))
           :InsertCallback(0.25, note("quarter")):OnComplete(note("done")):OnKill(note("gone"))
        t:OnUpdate(function() log[#log + 1] = tostring(v) end)
        return ""
    )");
    // The value grows by 2.5 a tick and reaches 10 at tick 4. At tick 2 (0.25 s) the tween's own
    // update comes before the callback inserted there, so 5 precedes quarter. Tick 5 falls inside
    // the interval and logs nothing; tick 6 (0.75 s) runs after, done and gone.
    Ticks(6);
    EXPECT_EQ(Run("return table.concat(log, ' ')"), "2.5 5 quarter 7.5 10 after done gone");
    // Finishing also killed the sequence, so the script's handle remains but is no longer active.
    EXPECT_EQ(Run("return tostring(seq:IsActive())"), "false");
}

TEST_F(TweenLuaTest, ShortcutsKillByIdAndTargetAndParams) {
    // SetAs gives move the ease, id and loop count held in the parameters; fade has no id, so
    // Kill(7) later reaches move alone.
    EXPECT_EQ(Run(R"(
        local canvas = CS.SceneObject("canvas")
        canvas:AddComponent("Canvas")
        local img = CS.SceneObject("img", canvas)
        g = img:AddComponent("Image")
        fade = CS.TweenExtensions.Fade(g, 0, 1)
        local p = CS.TweenParams():SetEase(CS.Ease.Linear):SetId(7):SetLoops(3)
        move = CS.TweenExtensions.LocalMoveX(img.transform, 100, 1):SetAs(p)
        return tostring(move:Loops()) .. " " .. tostring(CS.TweenRunner.IsTweening(7)) .. " " ..
               tostring(CS.TweenRunner.TotalActiveTweens()) .. " " .. move.id
    )"),
              "3 true 2 7");
    // Half a second leaves both tweens unfinished, so there is something to kill. Kill returns how
    // many tweens it stopped, and its true argument completes them first, which is why alpha ends
    // at 0 and not partway.
    Ticks(4);
    EXPECT_EQ(Run("return tostring(CS.TweenRunner.Kill(7)) .. ' ' .. tostring(CS.TweenExtensions.Kill(g, true)) .. ' ' "
                  ".. tostring(g.color.a) .. ' ' .. tostring(CS.TweenRunner.TotalActiveTweens())"),
              "1 1 0 0");
}

TEST_F(TweenLuaTest, CustomAndStopMotionEases) {
    Run(R"(
        a, b = 0, 0
        CS.TweenRunner.To(function() return a end, function(x) a = x end, 1, 1)
            :SetEase(function(time, duration) return (time / duration) ^ 3 end)
        CS.TweenRunner.To(function() return b end, function(x) b = x end, 1, 1)
            :SetEase(CS.EaseFactory.StopMotion(2))
        return ""
    )");
    // At 0.5 s of 1 the custom ease gives 0.5 ^ 3 = 0.125.
    Ticks(4);
    EXPECT_EQ(Run("return a .. ' ' .. b"), "0.125 0.5");
    // At 0.625 s the stop-motion ease still holds its last step: two steps a second put the next
    // one at 1 s.
    Ticks(1);
    EXPECT_EQ(Run("return tostring(b)"), "0.5");
}

TEST_F(TweenLuaTest, ErrorsReachTheScript) {
    // pcall turns the raised error into a returned string, so its text can be matched here instead
    // of ending the chunk.
    EXPECT_THAT(Run(R"(
        local t = CS.TweenRunner.To(function() return 0 end, function() end, 1, 1)
        local ok, err = pcall(function() t:SetEase(999) end)
        return err)"),
                HasSubstr("999 is not a standard ease"));
    // Once appended, a tween belongs to its sequence, and killing it directly raises an error.
    EXPECT_THAT(Run(R"(
        local child = CS.TweenRunner.To(function() return 0 end, function() end, 1, 1)
        CS.TweenRunner.Sequence():Append(child)
        local ok, err = pcall(function() child:Kill() end)
        return err)"),
                HasSubstr("controlled through its sequence"));
    // A setter that raises is reported and its tween goes.
    Run(R"(
        bad = CS.TweenRunner.To(function() return 0 end, function() error("no way") end, 1, 1)
        return "")");
    Ticks(1);
    EXPECT_EQ(Run("return tostring(bad:IsActive())"), "false");
    EXPECT_THAT(logs, ::testing::Contains(HasSubstr("no way")));
}

TEST_F(TweenLuaTest, TweensOfADisposedEnvironmentStopWithoutCallingIt) {
    Run(R"(
        v = 0
        CS.TweenRunner.To(function() return v end, function(x) v = x end, 10, 1):OnComplete(function() error("called") end)
        return "")");
    Ticks(1);
    auto& runner = engine::tween::TweenRunner::Of(engine);
    // Shows the tween is really running, so the zero count below is not there from the start.
    EXPECT_EQ(runner.TotalActiveTweens(), 1);
    env->Dispose();
    env.reset();
    // Ten ticks carry the time past the tween's 1 second. A normal finish would also bring the
    // count to 0, so it is the log check that shows the completion callback did not run.
    Ticks(10);
    EXPECT_EQ(runner.TotalActiveTweens(), 0);
    EXPECT_THAT(logs, ::testing::Not(::testing::Contains(HasSubstr("called"))));
}

}  // namespace
}  // namespace ardel::lua
