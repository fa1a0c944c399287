// Callbacks dropped on other threads before and while the environment's
// Dispose runs: each reference is released at most once, by its owner.
// Twenty rounds, so a bad interleaving has a chance to show.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "bridge/callback.h"
#include "bridge/lua_env.h"

namespace ardel::lua {
namespace {

// Callbacks dropped on another thread while the environment lets go of them
// and closes: each slot is released at most once, by its owner.
TEST(EnvReleaseThreadsTest, CallbacksDroppedOffThreadDuringDispose) {
    for (int round = 0; round < 20; ++round) {
        LuaEnv env;
        env.Run("function f(n) return n end", "t");
        std::vector<std::function<int(int)>> early, late;
        for (int i = 0; i < 50; ++i) {
            early.push_back(ToFunction<int, int>(env.GetGlobal<LuaFunction>("f")));
            late.push_back(ToFunction<int, int>(env.GetGlobal<LuaFunction>("f")));
        }
        // Dropped off-thread before the dispose: queued, counted until carried out.
        std::thread([fns = std::move(early)]() mutable { fns.clear(); }).join();
        EXPECT_EQ(env.callbackRefs(), 100u);
        // Dropped while the dispose runs.
        std::thread dropper([fns = std::move(late)]() mutable {
            while (!fns.empty()) fns.pop_back();
        });
        LuaTable kept = env.Run<LuaTable>("return { v = 1 }", "t");
        EXPECT_THROW(env.Dispose(), std::logic_error);
        dropper.join();
        env.Tick();
        EXPECT_EQ(kept.Get<int>("v"), 1);
        EXPECT_EQ(env.callbackRefs(), 0u);
        kept.Reset();
        env.Dispose();
        EXPECT_TRUE(env.disposed());
    }
}

}  // namespace
}  // namespace ardel
