// Script recursion through native code: a listener that emits its own
// event, an emitter listener of each shape that emits its own name, a tween
// callback that completes a new tween calling it again. Each is stopped at a
// bounded depth with one short error, fast, before the C stack runs out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "bridge/lua_env.h"
#include "bridge/lua_ref.h"
#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "events/event_center.h"
#include "script/register.h"

namespace ardel::lua {
namespace {

using ::testing::HasSubstr;

class CallbackDepthTest : public ::testing::Test {
public:
    CallbackDepthTest() {
        RegisterClasses();
        logId = engine::Log::AddListener([this](const engine::LogEntry& e) { logs.push_back(e.condition); });
    }
    ~CallbackDepthTest() override { engine::Log::RemoveListener(logId); }

    engine::Engine eng{std::make_unique<engine::FixedClock>(0.02)};
    LuaEnv env;
    std::vector<std::string> logs;
    std::uint64_t logId = 0;
};

TEST_F(CallbackDepthTest, ListenersThatReEmitStopAtTheDepthWithOneShortError) {
    struct Case {
        const char* name;
        const char* setup;  // defines emit(), which starts the recursion
    };
    const Case cases[] = {
        {"EventAction0", "local a = CS.EventAction0(); a:On(function() depth = depth + 1; a:Emit() end)\n"
                         "function emit() a:Emit() end"},
        {"EventAction1", "local a = CS.EventAction1(); a:On(function(x) depth = depth + 1; a:Emit(x) end)\n"
                         "function emit() a:Emit(1) end"},
        {"emitter int", "local e = CS.IEventEmitter(); e:On('n', 'int', function(v) depth = depth + 1; e:Emit('n', v + 1) end)\n"
                        "function emit() e:Emit('n', 1) end"},
        {"emitter json", "local e = CS.IEventEmitter()\n"
                         "e:On('j', 'json', function(v) depth = depth + 1; e:Emit('j', { k = v.k .. 'x' }) end)\n"
                         "function emit() e:Emit('j', { k = 'x' }) end"},
        {"event center void", "local c = CS.EventCenter.GetInstance()\n"
                              "c:On('v', 'void', function() depth = depth + 1; c:Emit('v') end)\n"
                              "function emit() c:Emit('v') end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SingletonBase<EventCenter>::Destroy();
        const auto start = std::chrono::steady_clock::now();
        const std::string out = env.Run<std::string>(std::string("depth = 0\n") + c.setup + R"(
            local ok, err = pcall(emit)
            return tostring(ok) .. "|" .. depth .. "|" .. #err .. "|" .. err)",
                                                     "depth");
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The chunk itself is one native call into Lua: the listeners get the rest.
        EXPECT_THAT(out, ::testing::StartsWith("false|" + std::to_string(kMaxCallDepth - 1) + "|"));
        EXPECT_THAT(out, HasSubstr("callbacks nested more than 200 deep"));
        // One "Error emit event" and one trace, not one per level.
        const std::size_t first = out.find("Error emit event");
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(out.find("Error emit event", first + 1), std::string::npos) << out.substr(0, 600);
        EXPECT_LT(out.size(), 4000u);
        EXPECT_LT(seconds, 5.0);
        EXPECT_EQ(CallDepth(), 0);
    }
}

TEST_F(CallbackDepthTest, ATweenCallbackCompletingItsOwnKindStopsAtTheDepth) {
    EXPECT_EQ(env.Run<std::string>(R"(
        depth = 0
        local function cb()
            depth = depth + 1
            local s = CS.TweenRunner.Sequence()
            s:AppendCallback(cb)
            s:Complete()
        end
        cb()
        return tostring(depth))",
                                   "tween"),
              std::to_string(kMaxCallDepth));
    // The refused call is reported once; the levels above it return normally.
    int reports = 0;
    for (const std::string& line : logs) reports += line.find("callbacks nested more than 200 deep") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(CallDepth(), 0);
}

TEST_F(CallbackDepthTest, NestingBelowTheDepthIsUntouched) {
    // 150 levels of a listener emitting a second action work as before.
    EXPECT_EQ(env.Run<std::string>(R"(
        local a = CS.EventAction1()
        a:On(function(n) if n > 0 then a:Emit(n - 1) else reached = true end end)
        a:Emit(150)
        return tostring(reached))",
                                   "shallow"),
              "true");
}

}  // namespace
}  // namespace ardel::lua
