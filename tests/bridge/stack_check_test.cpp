// The Lua stack balance check (bridge/stack_check.h): a function that leaves
// the height it promised passes, one that leaves a stray value stops the
// process naming itself. Debug builds only: release builds compile it away.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <stdexcept>

#include "bridge/stack_check.h"

namespace ardel::lua {
namespace {

void PushesOne(lua_State* L, bool stray) {
    ARDEL_LUA_STACK_CHECK(L, 1);
    lua_pushinteger(L, 1);
    if (stray) lua_pushinteger(L, 2);
}

void ThrowsWithAValueLeft(lua_State* L) {
    ARDEL_LUA_STACK_CHECK(L, 0);
    lua_pushinteger(L, 1);
    throw std::runtime_error("leaves by exception");
}

class StackCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef NDEBUG
        GTEST_SKIP() << "the stack check is compiled out of release builds";
#endif
        L = luaL_newstate();
    }
    void TearDown() override {
        if (L) lua_close(L);
    }
    lua_State* L = nullptr;
};

TEST_F(StackCheckTest, ABalancedFunctionPassesAndAnExceptionIsNotChecked) {
    PushesOne(L, false);
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_THROW(ThrowsWithAValueLeft(L), std::runtime_error);
    EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(StackCheckTest, AStrayValueStopsTheProcessNamingTheFunction) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(PushesOne(L, true), "Lua stack out of balance in PushesOne: height 2, expected 1");
}

}  // namespace
}  // namespace ardel::lua
