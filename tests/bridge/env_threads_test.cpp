// A reference dropped on another thread is queued, not released there: the
// environment's next Tick lets go of it (a weak table shows when).
#include <gtest/gtest.h>

#include <thread>

#include "bridge/lua_env.h"

namespace ardel::lua {
namespace {

// A reference dropped on another thread is released by the next Tick.
TEST(LuaEnvThreadsTest, ReferenceDroppedOffThreadIsReleasedOnTick) {
    LuaEnv env;
    env.Run("weak = setmetatable({}, {__mode = 'v'}); do local t = {} weak[1] = t; held = t end",
            "w");
    auto held = env.GetGlobal<LuaTable>("held");
    env.Run("held = nil", "w");
    std::thread([ref = std::move(held)]() mutable { ref.Reset(); }).join();
    // Not released yet: the slot still keeps the table alive.
    EXPECT_TRUE(env.Run<bool>("collectgarbage() return weak[1] ~= nil", "w"));
    EXPECT_EQ(env.liveRefs(), 0u);
    env.Tick();
    env.FullGC();
    EXPECT_TRUE(env.Run<bool>("return weak[1] == nil", "w"));
    env.Dispose();
}

}  // namespace
}  // namespace ardel::lua
