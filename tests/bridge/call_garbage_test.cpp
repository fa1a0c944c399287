// Calls from native code into Lua leave no garbage of their own: each one
// allocating (a fresh error handler, say) makes the collector run in step
// with the calls, and its full cycles cost more the bigger the script heap.
// Errors raised in such calls still carry their traceback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/lua_env.h"

namespace ardel::lua {
namespace {

TEST(CallGarbageTest, NativeCallsAllocateNothingAndErrorsKeepTheirTraceback) {
    LuaEnv env;
    env.Run("function f(a, b) return a end function count() return collectgarbage('count') end collectgarbage('stop')",
            "t");
    auto f = env.GetGlobal<LuaFunction>("f");
    auto count = env.GetGlobal<LuaFunction>("count");
    f.Call<double>(1.0, 2.0);  // the first call may set up what calls share
    const double before = count.Call<double>();
    for (int i = 0; i < 1000; ++i) f.Call<double>(static_cast<double>(i), 2.0);
    const double after = count.Call<double>();
    EXPECT_LT((after - before) * 1024, 4096) << "bytes left by 1000 calls (a closure each is some 48 KB)";

    env.Run("function g() error('kaputt') end", "boom");
    auto g = env.GetGlobal<LuaFunction>("g");
    try {
        g.Call();
        ADD_FAILURE() << "no error";
    } catch (const LuaError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("kaputt"));
        EXPECT_THAT(e.stackTrace(), ::testing::HasSubstr("boom"));
    }
}

}  // namespace
}  // namespace ardel::lua
