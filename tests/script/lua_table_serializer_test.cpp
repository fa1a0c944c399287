// CS.LuaTableSerializer.Serialize: a table of values round-trips through
// load() to an equal value (deep comparison in Lua, NaN and -0 included),
// the text is stable and sorted, strings pick long brackets only when they
// hold "]]", and cycles and unwritable values are refused with the place named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>

#include "bridge/lua_env.h"
#include "script/lua_table_serializer.h"
#include "script/register.h"
#include "support/lua_same.h"

namespace ardel {
namespace {

// Writes Lua values as source text and lets Lua itself judge the result. A test passes a script to
// the fixture's Run, which returns one string from that test's own environment. The round-trip
// tests load the text back with loadstring, compare it with the value, and join the failures into
// the returned string, so an empty one means success. Other tests compare the exact text, or the
// message that pcall caught. The number formatter and the identifier check are also called
// directly from C++.
class LuaTableSerializerTest : public ::testing::Test {
public:
    LuaTableSerializerTest() { RegisterClasses(); }
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "test"); }
    lua::LuaEnv env;
};

TEST_F(LuaTableSerializerTest, ValuesRoundTripThroughLoad) {
    // kLuaSame is put in front of the chunk to supply same(), because == would call NaN different
    // from itself and -0 equal to 0. The false among the cases does not end ipairs, but a nil
    // would, which is why nil is tested apart from the list.
    EXPECT_EQ(Run(std::string(testsupport::kLuaSame) + R"(
        local S = CS.LuaTableSerializer.Serialize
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
    // Numeric keys come first, then strings in order, then booleans. The inner {2, 3} is written
    // as a list, while the lone key 2 needs brackets because there is no element 1.
    EXPECT_EQ(Run("return CS.LuaTableSerializer.Serialize({b = 1, a = {2, 3}, [2] = 'x', [true] = false, ['not id'] = 0.5})"),
              R"({[2] = "x", a = {2, 3}, b = 1, ["not id"] = 0.5, [true] = false})");
    // Written out in full: rounded to 17 digits it would no longer be the exact digits of 2^60.
    EXPECT_EQ(Run("return CS.LuaTableSerializer.Serialize(2^60)"), "1152921504606846976");
    EXPECT_EQ(Run("return CS.LuaTableSerializer.Serialize(0.1)"), "0.1");
    // A plain long bracket would end at the "]]" inside the text, so one equals sign is added.
    EXPECT_EQ(Run("return CS.LuaTableSerializer.Serialize('a]]b')"), "[=[a]]b]=]");
    // The text holds both "]]" and "]=]", which rules out the levels with no and with one equals
    // sign and leaves two.
    EXPECT_EQ(Run("return CS.LuaTableSerializer.Serialize('a]=]b]]')"), "[==[a]=]b]]]==]");
    // No "]]": escapes; "]]" with a CR: escapes too, since a long bracket would turn the CR into a newline.
    EXPECT_EQ(Run("return CS.LuaTableSerializer.Serialize('say \"hi\"\\n')"), R"("say \"hi\"\n")");
    EXPECT_EQ(Run("return CS.LuaTableSerializer.Serialize('a]]\\r')"), R"("a]]\r")");
}

TEST_F(LuaTableSerializerTest, CyclesAndUnwritableValuesAreRefused) {
    // Takes a Lua expression as text and returns the error that Serialize raises for it, or 'ok'
    // if there is none, so a missing error shows up as a failed match.
    auto error = [&](const std::string& code) {
        return Run("local ok, err = pcall(CS.LuaTableSerializer.Serialize, " + code + ") return ok and 'ok' or err");
    };
    // The place named is where the table turns up again, value.a.b, and not where it began.
    EXPECT_THAT(Run("local t = {} t.a = {b = t} local ok, err = pcall(CS.LuaTableSerializer.Serialize, t) return err"),
                ::testing::HasSubstr("the table at value.a.b holds itself (a cycle)"));
    EXPECT_THAT(error("{f = print}"), ::testing::HasSubstr("cannot write a function (at value.f)"));
    EXPECT_THAT(error("{[{}] = 1}"), ::testing::HasSubstr("cannot write a key of type table"));
    EXPECT_THAT(error("coroutine.create(print)"), ::testing::HasSubstr("cannot write a thread"));
    // The same table twice, not inside itself, is no cycle.
    EXPECT_EQ(Run("local s = {1} return CS.LuaTableSerializer.Serialize({s, s})"), "{{1}, {1}}");
    // 300 nested tables without a cycle, so it is the depth limit that has to stop this one.
    EXPECT_THAT(Run(R"(
        local t = {} local cur = t
        for i = 1, 300 do cur.n = {} cur = cur.n end
        local ok, err = pcall(CS.LuaTableSerializer.Serialize, t) return err)"),
                ::testing::HasSubstr("deeper than 190 levels"));
}

// Property: for random trees of tricky keys and values, load(Serialize(t)) equals t.
TEST_F(LuaTableSerializerTest, RandomTreesRoundTrip) {
    // The pieces are mostly parts of brackets, so joining them at random forms closing brackets by
    // accident. The fixed seed makes a failure repeatable. The and/or choice between tree and
    // scalar works because a table always counts as true. The loop gives up after the fourth
    // failure to keep the message readable.
    EXPECT_EQ(Run(std::string(testsupport::kLuaSame) + R"(
        local S = CS.LuaTableSerializer.Serialize
        local pieces = { "a", "]]", "]", "=", "[", "[=[", "]=]", "\n", "\r", "\0", "\"", "\\", " ", "end", "_", "9",
                         "\xff", "--", "[[", "]==" }
        local function text()
            local out = {}
            for i = 1, math.random(0, 5) do out[i] = pieces[math.random(#pieces)] end
            return table.concat(out)
        end
        local numbers = { 0, -0.0, 1, 2, 3, -1, 0.5, 1 / 3, 2^53, -2^63, 1e308, -1e-320, 1/0, -1/0 }
        local function scalar()
            local r = math.random(4)
            if r == 1 then return numbers[math.random(#numbers)] end
            if r == 2 then return text() end
            if r == 3 then return math.random(2) == 1 end
            return 0/0
        end
        local function tree(depth)
            local t = {}
            for i = 1, math.random(0, 6) do
                local r = math.random(4)
                local key
                if r == 1 then key = i elseif r == 2 then key = text() elseif r == 3 then
                    key = numbers[math.random(#numbers)]
                else key = math.random(2) == 1 end
                if key == key then  -- a NaN key cannot be set
                    t[key] = depth > 0 and math.random(3) == 1 and tree(depth - 1) or scalar()
                end
            end
            return t
        end
        math.randomseed(24)
        local failed = {}
        for n = 1, 2000 do
            local t = tree(4)
            local written = S(t)
            local f, err = loadstring("return " .. written)
            if not f then
                failed[#failed + 1] = written .. " does not load: " .. err
            elseif not same(f(), t) then
                failed[#failed + 1] = written .. " loads to another value"
            end
            if #failed > 3 then break end
        end
        -- The cases that once failed: a long-bracket key, a text ending in "]=".
        for _, t in ipairs({ {["a]]b"] = 1}, {["]]]="] = "]]]="}, {"x]]]=="} }) do
            local f = loadstring("return " .. S(t))
            if not f or not same(f(), t) then failed[#failed + 1] = S(t) end
        end
        return table.concat(failed, "\n")
    )"), "");
}

// Paths are only built for an error: a deep tree under one long key costs
// about its output, not the depth times the key at every level.
TEST_F(LuaTableSerializerTest, DeepTreesUnderLongKeysStaySmall) {
    // ru_maxrss is the highest memory use so far and never falls, so the difference shows only how
    // far this test pushes the peak up.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    // 188 keys in the loop and one more after it give 189, with the list as level 190. Each level
    // writes its key plus five characters, the braces and " = ". The innermost list takes 22, with
    // the string as [=[x]]]=]. Together that is about 37 MiB of text.
    EXPECT_EQ(Run(R"(
        local key = string.rep("k", 200 * 1024)
        local t = {} local cur = t
        for i = 1, 188 do cur[key] = {} cur = cur[key] end
        cur[key] = {-1/0, 0/0, "x]]"}  -- at the deepest level the serializer writes
        local written = CS.LuaTableSerializer.Serialize(t)
        local back = loadstring("return " .. written)()
        for i = 1, 189 do back = back[key] end
        return tostring(back[1] == -1/0 and back[2] ~= back[2] and back[3] == "x]]") .. " " .. #written)"),
              "true " + std::to_string(189 * (200 * 1024 + 5) + 22));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // 512 MiB, well above the text itself. A full path held at each level would add up to 1 + 2 +
    // ... + 189 = 17955 keys, about 3.4 GiB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 512L * 1024) << "KiB more at the peak";
    // One level deeper is refused, with a path that shows long keys by their beginning.
    const std::string error = Run(R"(
        local key = string.rep("k", 200 * 1024)
        local t = {} local cur = t
        for i = 1, 190 do cur[key] = {} cur = cur[key] end
        local ok, err = pcall(CS.LuaTableSerializer.Serialize, t)
        return err)");
    EXPECT_THAT(error, ::testing::HasSubstr("deeper than 190 levels (at value[\"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...\"]["));
    // A path of 190 shortened keys takes roughly 40 characters for each, under 8000 in all. A
    // single key in full would already be 204800.
    EXPECT_LT(error.size(), 10000u);
}

TEST(LuaSerialTextTest, NumbersAndNames) {
    EXPECT_EQ(luaserial::FormatNumber(-7), "-7");
    // Sixteen digits are enough to read the same double back; 0.1 needs only one.
    EXPECT_EQ(luaserial::FormatNumber(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(luaserial::FormatNumber(1e100), "1e+100");
    EXPECT_TRUE(luaserial::IsIdentifier("_a1"));
    EXPECT_FALSE(luaserial::IsIdentifier("1a"));
    // A reserved word looks like a name but cannot stand as a bare key, so it has to be written in
    // brackets and quotes.
    EXPECT_FALSE(luaserial::IsIdentifier("while"));
    EXPECT_FALSE(luaserial::IsIdentifier(""));
}

}  // namespace
}  // namespace ardel
