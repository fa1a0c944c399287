// Event actions and the emitter as scripts use them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/lua_env.h"
#include "engine/scene/engine.h"
#include "events/event_center.h"

#include <optional>
#include <string>
#include <tuple>

namespace ardel {
namespace {

using ::testing::HasSubstr;

// The engine and Lua state are new for each test, because gtest builds the fixture again every
// time. The EventCenter singleton is static and outlives the fixture, so a test that counts its
// listeners destroys it first.
class EventsLuaTest : public ::testing::Test {
public:
    // Declared before env, so it is built before the Lua state and destroyed after it.
    engine::Engine eng{std::make_unique<engine::FixedClock>(0.02)};
    lua::LuaEnv env;
    // The chunk's result is converted to a string, so a chunk run only for its effect still has to
    // return one, as in "return ''".
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "events"); }
};

// Listeners run in the order they were added, so Emit(1, "two") yields "obj:1,two g1 g1", the last
// from the Once subscription. That one is spent by Emit(3), which gives "obj:3,nil g3". Removing
// by t leaves "g4", and Emit(5) adds nothing once g is removed. The four-argument action sums 1 +
// 2 + 3 + 4 = 10.
TEST_F(EventsLuaTest, ActionsOfEachArityWithTargetsAndOnce) {
    EXPECT_EQ(Run(R"(
        local got = {}
        local a = CS.EventAction2()
        local t = { name = "obj" }
        local function f(self, x, y) got[#got + 1] = self.name .. ":" .. x .. "," .. tostring(y) end
        local function g(x) got[#got + 1] = "g" .. x end
        a:On(f, t); a:On(g); a:Once(g)
        a:Emit(1, "two")
        a:Emit(3)                      -- a missing argument arrives as nil
        a:RemoveAllListenersByObj(t)   -- the listener bound to t goes
        a:Emit(4)
        a:RemoveListener(g)
        a:Emit(5)
        local z = CS.EventAction0(); z:On(function() got[#got + 1] = "zero" end); z:Emit()
        local n = 0; local four = CS.EventAction4(); four:On(function(a, b, c, d) n = a + b + c + d end)
        four:Emit(1, 2, 3, 4)
        return table.concat(got, " ") .. " " .. n)"),
              "obj:1,two g1 g1 obj:3,nil g3 g4 zero 10");
}

// The second argument of On names the shape, which decides how the payload is converted before the
// function gets it. The json case goes through a C++ JSON value and back: list[2] is still the
// second element, so the entry reads "cfg x2".
TEST_F(EventsLuaTest, EmitterShapesAreNamedByTheScript) {
    // Listeners left by an earlier test would otherwise still be on the shared center.
    SingletonBase<EventCenter>::Destroy();
    EXPECT_EQ(Run(R"(
        local c = CS.EventCenter.GetInstance()
        local got = {}
        c:On("score", "int", function(v) got[#got + 1] = "score " .. v end)
        c:On("cfg", "json", function(j) got[#got + 1] = "cfg " .. j.a .. j.list[2] end)
        c:On("who", "sceneObject", function(o) got[#got + 1] = "who " .. o.name end)
        c:On("p", "params", function(p) got[#got + 1] = "params " .. p:Get("k") end)
        c:On("v", "void", function() got[#got + 1] = "void" end)
        c:Emit("score", 42)
        c:Emit("cfg", { a = "x", list = { 1, 2 } })
        c:Emit("who", CS.SceneObject("hero"))
        local p = CS.EventParams(); p:Set("k", "v"); c:Emit("p", p)
        c:Emit("v")
        return table.concat(got, "; "))"),
              "score 42; cfg x2; who hero; params v; void");
    // The same emitter seen from C++.
    int seen = 0;
    // This listener has to be of the int shape, because the script already registered "score" as
    // "int" and an entry accepts one shape only.
    EventCenter::GetInstance()->On("score", IEventEmitter::IntListener([&seen](int v) { seen = v; }));
    Run("CS.EventCenter.GetInstance():Emit('score', 7) return ''");
    EXPECT_EQ(seen, 7);
}

// Emit(1) calls f twice and makes n 2; Emit(10) calls it once and makes it 12. The nil calls in
// between neither add nor remove a subscription. On the emitter a nil listener still fixes the
// shape of "n" as int, so the later On with "string" fails with a cast error, which gives "false
// true".
TEST_F(EventsLuaTest, AnAbsentListenerIsTheEmptyListenerAndChangesNothing) {
    SingletonBase<EventCenter>::Destroy();
    EXPECT_EQ(Run(R"(
        local n = 0
        local function f(x) n = n + x end
        local a = CS.EventAction1()
        a:On(f); a:Once(f)
        a:On(nil); a:Once(nil); a:RemoveListener(nil); a:On()
        a:Emit(1)                    -- f twice: both subscriptions are still there
        a:Emit(10)                   -- the once-subscription went
        local e = CS.IEventEmitter()
        e:On("n", "int", nil)        -- the entry is made with its shape, and nothing listens
        e:Once("m", "string", nil)
        e:RemoveListener("n", "int", nil)
        e:Emit("n", 5)
        local ok, err = pcall(e.On, e, "n", "string", print)
        return n .. " " .. tostring(ok) .. " " .. tostring(err:find("cast") ~= nil))"),
              "12 false true");
}

// Argument numbers leave out self: in a.On(a, 42) the 42 is #1, and in e.On(e, 'n', 'int', 7) the
// 7 is #3. A wrong self gets a message of its own. Log.Info is called without a self, so its first
// argument is #1 as well.
TEST_F(EventsLuaTest, ArgumentErrorsNameTheMember) {
    // Through pcall and tail calls too, where Lua itself cannot tell the name.
    struct Case {
        // Each chunk returns what pcall returns: a success flag, then the error message.
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"local a = CS.EventAction1(); return pcall(a.On, a, 42)",
         "bad argument #1 to 'On' (function expected, got number)"},
        {"local a = CS.EventAction2(); return pcall(function() return a:Once({}) end)",
         "bad argument #1 to 'Once' (function expected, got table)"},
        {"local a = CS.EventAction0(); return pcall(a.RemoveListener, a, true)",
         "bad argument #1 to 'RemoveListener' (function expected, got boolean)"},
        {"local a = CS.EventAction0(); return pcall(a.Emit, 'self')",
         "calling 'Emit' on bad self (EventAction0 expected, got string)"},
        {"local e = CS.IEventEmitter(); return pcall(e.On, e, {}, 'int', print)",
         "bad argument #1 to 'On' (string expected, got table)"},
        {"local e = CS.IEventEmitter(); return pcall(e.On, e, 'n', 'int', 7)",
         "bad argument #3 to 'On' (function expected, got number)"},
        {"local e = CS.IEventEmitter(); return pcall(e.Emit, e, nil)",
         "bad argument #1 to 'Emit' (string expected, got nil)"},
        {"return pcall(CS.Kiv.Log.Info, {})", "bad argument #1 to 'Info' (string expected, got table)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The script catches the error itself, so Run returns normally here. The comparison below
        // is for the whole message, so a chunk position in front of it would fail the test.
        auto [ok, message] = env.Run<std::tuple<bool, std::string>>(c.code, "names");
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, c.message);
    }
}

// Destroy only makes the singleton let go of its emitter; the script's c keeps the old one alive
// with its listener. Only c:Emit raises n, so the result is 1, and fresh differs from c.
TEST_F(EventsLuaTest, DestroyingTheCenterGivesAFreshOneOnTheNextRequest) {
    EXPECT_EQ(Run(R"(
        local n = 0
        local c = CS.EventCenter.GetInstance()
        c:On("x", "void", function() n = n + 1 end)
        CS.EventCenter.Destroy()
        local fresh = CS.EventCenter.GetInstance()
        fresh:Emit("x")              -- nobody listens on the new one
        c:Emit("x")                  -- the old one still works for whoever holds it
        return tostring(fresh ~= c) .. " " .. n)"),
              "true 1");
}

// Nothing in these chunks catches the error, so it has to leave Run as a LuaError. The cases fail
// at different moments: the payload cast and the listener's own error at Emit, the unknown shape
// and the non-function already at On.
TEST_F(EventsLuaTest, ErrorsReachTheScript) {
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"local c = CS.IEventEmitter(); c:On('s', 'int', print); c:Emit('s', 'text')", "cast"},
        {"local c = CS.IEventEmitter(); c:On('s', 'float', print)", "unknown listener shape 'float'"},
        {"local c = CS.IEventEmitter(); c:On('s', 'int', function() error('inside') end); c:Emit('s', 1)",
         "Error emit event"},
        {"local a = CS.EventAction1(); a:On(42)", "function expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        try {
            env.Run(c.code, "errors");
            // Reached only when the chunk ran without an error. It records a failure but does not
            // stop the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const lua::LuaError& e) {
            // A substring is enough, since the text around it may carry a position or a traceback.
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

// Each value goes out three ways: to a script listener, to a JSON listener and to an int listener.
// 2^53 is whole, so JSON holds it as an integer, but it does not fit an int and the cast fails.
// 3.0 is a Lua float, yet it is whole and in range, so it arrives as 3.
TEST_F(EventsLuaTest, NumbersKeepTheirValueAndOnlyWholeOnesInRangePassAsIntegers) {
    SingletonBase<EventCenter>::Destroy();
    std::optional<int> asInt;
    nlohmann::json asJson;
    EventCenter::GetInstance()->On("int", IEventEmitter::IntListener([&asInt](int v) { asInt = v; }));
    EventCenter::GetInstance()->On("json", IEventEmitter::JsonListener([&asJson](nlohmann::json j) { asJson = j; }));
    const struct {
        const char* value;
        std::optional<int> asInt;  // what an int listener gets; none: a cast error
        bool jsonInteger;
    } cases[] = {
        {"1e300", std::nullopt, false},  {"-1e300", std::nullopt, false}, {"0/0", std::nullopt, false},
        {"math.huge", std::nullopt, false}, {"2^53", std::nullopt, true}, {"-0.5", std::nullopt, false},
        {"3.0", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Cleared each round, so a value from the previous case cannot pass for one delivered now.
        asInt.reset();
        asJson = nullptr;
        // A script listener gets the very number back (NaN as NaN).
        EXPECT_TRUE(env.Run<bool>("local v = " + std::string(c.value) + R"(
            local a, got = CS.EventAction1()
            a:On(function(x) got = x end)
            a:Emit(v)
            return got == v or (got ~= got and v ~= v))",
                                  "numbers"));
        // The JSON payload is a table with one element, so it arrives as an array with the value
        // at index 0. That Emit is outside pcall, so a failure there would end the test as a
        // LuaError, while the int Emit is expected to fail for most values.
        auto [ok, message] = env.Run<std::tuple<bool, std::string>>(
            "local c = CS.EventCenter.GetInstance() c:Emit('json', {" + std::string(c.value) +
                "}) local ok, e = pcall(c.Emit, c, 'int', " + c.value + ") return ok, tostring(e)",
            "numbers");
        EXPECT_EQ(ok, c.asInt.has_value()) << message;
        // An empty optional also proves that the int listener was not called at all when the cast
        // failed.
        EXPECT_EQ(asInt, c.asInt);
        if (!c.asInt) {
            EXPECT_THAT(message, HasSubstr("Unable to cast a value of type"));
        }
        // The checks below index the value as an array, so the test stops here if nothing arrived.
        ASSERT_TRUE(asJson.is_array());
        EXPECT_EQ(asJson[0].is_number_integer(), c.jsonInteger) << asJson.dump();
        // NaN and infinity stay numbers inside the JSON value, although dump() prints them as
        // null.
        EXPECT_TRUE(asJson[0].is_number());
    }
}

}  // namespace
}  // namespace ardel
