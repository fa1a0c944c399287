// Lua numbers as whole numbers or other numbers: the integer range is checked
// before anything is converted (a cast of 1e300 or NaN is undefined).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bridge/lua_env.h"
#include "bridge/scalar.h"

namespace ardel::lua {
namespace {

TEST(ScalarTest, WholeNumbersInRangeBecomeIntegersAndEverythingElseStaysANumber) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* lua;      // the value as a script writes it
        double value;
        bool whole;
    } cases[] = {
        {"1e300", 1e300, false},
        {"-1e300", -1e300, false},
        {"0/0", std::nan(""), false},
        {"math.huge", inf, false},
        {"-math.huge", -inf, false},
        {"2^53", 9007199254740992.0, true},
        {"-0.5", -0.5, false},
        {"3.0", 3.0, true},
        {"-2^63", -9223372036854775808.0, true},  // the least int64: in range
        {"2^63", 9223372036854775808.0, false},   // one past the greatest
    };
    LuaEnv env;
    lua_State* L = env.state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lua);
        const auto whole = WholeNumber(c.value);
        EXPECT_EQ(whole.has_value(), c.whole);
        if (whole) {
            EXPECT_EQ(static_cast<double>(*whole), c.value);
        }

        // The same value read from the Lua stack.
        env.Run("v = " + std::string(c.lua), "scalar");
        lua_getglobal(L, "v");
        const auto scalar = ToScalar(L, -1);
        lua_pop(L, 1);
        ASSERT_TRUE(scalar.has_value());
        if (c.whole) {
            ASSERT_TRUE(std::holds_alternative<std::int64_t>(*scalar));
            EXPECT_EQ(std::get<std::int64_t>(*scalar), *whole);
        } else {
            ASSERT_TRUE(std::holds_alternative<double>(*scalar));
            const double got = std::get<double>(*scalar);
            if (std::isnan(c.value)) {
                EXPECT_TRUE(std::isnan(got));
            } else {
                EXPECT_EQ(got, c.value);
            }
        }
    }
}

TEST(ScalarTest, OtherValues) {
    LuaEnv env;
    lua_State* L = env.state();
    env.Run("s = 'a\\0b' t = {} b = false", "scalar");
    lua_getglobal(L, "s");
    lua_getglobal(L, "t");
    lua_getglobal(L, "b");
    EXPECT_EQ(ToScalar(L, -3), Scalar(std::string("a\0b", 3)));  // binary-safe
    EXPECT_FALSE(ToScalar(L, -2).has_value());                    // tables are not scalars
    EXPECT_EQ(ToScalar(L, -1), Scalar(false));
    EXPECT_EQ(ToScalar(L, lua_gettop(L) + 1), Scalar());          // an absent value is nil
    lua_pop(L, 3);
}

}  // namespace
}  // namespace ardel::lua
