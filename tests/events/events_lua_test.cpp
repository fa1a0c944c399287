// Event actions and the emitter as scripts use them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/lua_env.h"
#include "engine/engine.h"
#include "events/event_center.h"

namespace ardel {
namespace {

using ::testing::HasSubstr;

class EventsLuaTest : public ::testing::Test {
public:
    engine::Engine eng{std::make_unique<engine::FixedClock>(0.02)};
    lua::LuaEnv env;
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "events"); }
};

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

TEST_F(EventsLuaTest, EmitterShapesAreNamedByTheScript) {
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
    EventCenter::GetInstance()->On("score", IEventEmitter::IntListener([&seen](int v) { seen = v; }));
    Run("CS.EventCenter.GetInstance():Emit('score', 7) return ''");
    EXPECT_EQ(seen, 7);
}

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
            ADD_FAILURE() << "no error";
        } catch (const lua::LuaError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

}  // namespace
}  // namespace ardel
