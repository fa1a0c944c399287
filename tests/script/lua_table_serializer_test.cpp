// CS.LuaTableSerializer.Serialize: a table of values round-trips through
// load() to an equal value (deep comparison in Lua, NaN and -0 included),
// the text is stable and sorted, strings pick long brackets only when they
// hold "]]", and cycles and unwritable values are refused with the place named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "bridge/lua_env.h"
#include "script/lua_table_serializer.h"
#include "script/register.h"

namespace ardel {
namespace {

class LuaTableSerializerTest : public ::testing::Test {
public:
    LuaTableSerializerTest() { RegisterClasses(); }
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "test"); }
    lua::LuaEnv env;
};

TEST_F(LuaTableSerializerTest, ValuesRoundTripThroughLoad) {
    EXPECT_EQ(Run(R"(
        local S = CS.LuaTableSerializer.Serialize
        local function same(a, b)
            if type(a) ~= type(b) then return false end
            if type(a) == "number" then
                if a ~= a then return b ~= b end
                return a == b and 1 / a == 1 / b
            end
            if type(a) ~= "table" then return a == b end
            for k, v in pairs(a) do if not same(v, b[k]) then return false end end
            for k in pairs(b) do if a[k] == nil then return false end end
            return true
        end
        local cases = {
            true, false, 0, -0.0, 1, -7, 2^53, 2^53 + 2, -2^62, 2^70, 0.1, 1/3, -1e-310, 1e300,
            1/0, -1/0, 0/0, 123456.789, "", "plain", "quote \" and \\ back", "line\nbreak\ttab\r",
            "nul\0byte", "\1\0319", "x]]y", "]]", "a]=]b]]c", "\nleading newline ]]", "tail]",
            "\xe4\xbd\xa0\xe5\xa5\xbd",
            {}, {1, 2, 3}, {1, nil, 3}, {a = 1, ["b c"] = 2, ["end"] = 3, [1.5] = 4, [-1] = 5, [true] = 6},
            {list = {{x = 1}, {y = {z = "deep ]] text"}}}, [10] = "ten"},
        }
        local failed = {}
        for i, v in ipairs(cases) do
            local text = S(v)
            local f, err = loadstring("return " .. text)
            if not f then
                failed[#failed + 1] = i .. ": " .. text .. " does not load: " .. err
            elseif not same(f(), v) then
                failed[#failed + 1] = i .. ": " .. text .. " loads to another value"
            end
        end
        -- nil itself, and a missing argument
        if S(nil) ~= "nil" or S() ~= "nil" then failed[#failed + 1] = "nil" end
        return table.concat(failed, "\n")
    )"), "");
}

TEST_F(LuaTableSerializerTest, TextIsStableSortedAndExact) {
    EXPECT_EQ(Run("return CS.LuaTableSerializer.Serialize({b = 1, a = {2, 3}, [2] = 'x', [true] = false, ['not id'] = 0.5})"),
              R"({[2] = "x", a = {2, 3}, b = 1, ["not id"] = 0.5, [true] = false})");
    EXPECT_EQ(Run("return CS.LuaTableSerializer.Serialize(2^60)"), "1152921504606846976");
    EXPECT_EQ(Run("return CS.LuaTableSerializer.Serialize(0.1)"), "0.1");
    EXPECT_EQ(Run("return CS.LuaTableSerializer.Serialize('a]]b')"), "[=[a]]b]=]");
    EXPECT_EQ(Run("return CS.LuaTableSerializer.Serialize('a]=]b]]')"), "[==[a]=]b]]]==]");
    // No "]]": escapes; "]]" with a CR: escapes too, since a long bracket would turn the CR into a newline.
    EXPECT_EQ(Run("return CS.LuaTableSerializer.Serialize('say \"hi\"\\n')"), R"("say \"hi\"\n")");
    EXPECT_EQ(Run("return CS.LuaTableSerializer.Serialize('a]]\\r')"), R"("a]]\r")");
}

TEST_F(LuaTableSerializerTest, CyclesAndUnwritableValuesAreRefused) {
    auto error = [&](const std::string& code) {
        return Run("local ok, err = pcall(CS.LuaTableSerializer.Serialize, " + code + ") return ok and 'ok' or err");
    };
    EXPECT_THAT(Run("local t = {} t.a = {b = t} local ok, err = pcall(CS.LuaTableSerializer.Serialize, t) return err"),
                ::testing::HasSubstr("the table at value.a.b holds itself (a cycle)"));
    EXPECT_THAT(error("{f = print}"), ::testing::HasSubstr("cannot write a function (at value.f)"));
    EXPECT_THAT(error("{[{}] = 1}"), ::testing::HasSubstr("cannot write a key of type table"));
    EXPECT_THAT(error("coroutine.create(print)"), ::testing::HasSubstr("cannot write a thread"));
    // The same table twice, not inside itself, is no cycle.
    EXPECT_EQ(Run("local s = {1} return CS.LuaTableSerializer.Serialize({s, s})"), "{{1}, {1}}");
    EXPECT_THAT(Run(R"(
        local t = {} local cur = t
        for i = 1, 300 do cur.n = {} cur = cur.n end
        local ok, err = pcall(CS.LuaTableSerializer.Serialize, t) return err)"),
                ::testing::HasSubstr("deeper than 200 levels"));
}

TEST(LuaSerialTextTest, NumbersAndNames) {
    EXPECT_EQ(luaserial::FormatNumber(-7), "-7");
    EXPECT_EQ(luaserial::FormatNumber(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(luaserial::FormatNumber(1e100), "1e+100");
    EXPECT_TRUE(luaserial::IsIdentifier("_a1"));
    EXPECT_FALSE(luaserial::IsIdentifier("1a"));
    EXPECT_FALSE(luaserial::IsIdentifier("while"));
    EXPECT_FALSE(luaserial::IsIdentifier(""));
}

}  // namespace
}  // namespace ardel
