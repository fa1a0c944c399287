// Lua functions held by native code, through a test emitter bound as
// CS.Test.Emitter: calls with results, errors with their traceback, Dispose
// letting go of them, and the listener identities that let RemoveListener
// find the same function, or the same target and function.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "bridge/lua_env.h"

namespace ardel::lua {
namespace {

// Holds listeners the way event code will: callbacks plus their identities.
struct Emitter {
    std::vector<Callback<void(int)>> listeners;
    std::function<std::string(const std::string&)> transform;

    void AddListener(Callback<void(int)> cb) { listeners.push_back(std::move(cb)); }
    // A listener bound to a script object: called as target:fn(value).
    void AddBound(LuaRef target, LuaFunction fn) {
        listeners.push_back(BindListener<void, int>(std::move(target), std::move(fn)));
    }
    bool RemoveListener(LuaFunction fn) {
        const ListenerIdentity id = IdentityOf(fn);
        for (auto it = listeners.begin(); it != listeners.end(); ++it) {
            if (it->identity == id) {
                listeners.erase(it);
                return true;
            }
        }
        return false;
    }
    void Emit(int v) {
        for (auto& l : listeners) l(v);
    }
    void SetTransform(std::function<std::string(const std::string&)> fn) { transform = std::move(fn); }
};

Emitter* g_emitter = nullptr;

void Register() {
    static const bool once = [] {
        Class<Emitter>("Test.Emitter")
            .Static("Get", [] { return std::shared_ptr<Emitter>(std::shared_ptr<Emitter>{}, g_emitter); })
            .Method("AddListener", &Emitter::AddListener)
            .Method("AddBound", &Emitter::AddBound)
            .Method("RemoveListener", &Emitter::RemoveListener)
            .Method("SetTransform", &Emitter::SetTransform);
        return true;
    }();
    (void)once;
}

class CallbackTest : public ::testing::Test {
protected:
    CallbackTest() : env((Register(), LuaEnv())) {
        g_emitter = &emitter;
        env.Run("emitter = CS.Test.Emitter.Get() seen = {}", "c");
    }
    ~CallbackTest() override {
        emitter = Emitter{};
        g_emitter = nullptr;
    }
    Emitter emitter;
    LuaEnv env;
};

TEST_F(CallbackTest, LuaFunctionCalledFromNativeWithResults) {
    env.Run("function add(a, b) return a + b, 'sum' end", "c");
    auto add = ToFunction<std::tuple<int, std::string>, int, int>(env.GetGlobal<LuaFunction>("add"));
    EXPECT_EQ(add(2, 3), std::make_tuple(5, std::string("sum")));
    env.Run("emitter:SetTransform(function(s) return s:upper() end)", "c");
    ASSERT_TRUE(emitter.transform);
    EXPECT_EQ(emitter.transform("abc"), "ABC");
}

TEST_F(CallbackTest, ErrorInACallbackReachesNativeCodeWithTraceback) {
    env.Run("emitter:SetTransform(function(s) error('bad ' .. s) end)", "c");
    try {
        emitter.transform("input");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_STREQ(e.what(), "c:1: bad input");
        EXPECT_NE(e.stackTrace().find("stack traceback:"), std::string::npos);
    }
}

TEST_F(CallbackTest, HeldCallbacksAreLetGoOfByDisposeAndNeverCalledAfter) {
    env.Run(R"(
        emitter:SetTransform(function(s) seen[#seen + 1] = s; return s:upper() end)
        emitter:AddListener(function(v) seen[#seen + 1] = v end)
        emitter:AddBound({}, function(self, v) seen[#seen + 1] = v end)
    )", "c");
    EXPECT_EQ(emitter.transform("a"), "A");
    emitter.Emit(1);
    EXPECT_EQ(env.Run<int>("return #seen", "c"), 3);
    EXPECT_EQ(env.callbackRefs(), 4u);  // two functions, a bound one and its target
    env.Dispose();
    EXPECT_TRUE(env.disposed());
    EXPECT_EQ(emitter.transform("b"), "");
    emitter.Emit(2);  // nothing runs: the state is gone
}

TEST_F(CallbackTest, ListenerIdentitiesFindTheSameFunction) {
    env.Run(R"(
        function onA(v) seen[#seen + 1] = 'a' .. v end
        function onB(v) seen[#seen + 1] = 'b' .. v end
        emitter:AddListener(onA)
        emitter:AddListener(onB)
    )", "c");
    ASSERT_EQ(emitter.listeners.size(), 2u);
    EXPECT_FALSE(emitter.listeners[0].identity == emitter.listeners[1].identity);
    emitter.Emit(1);
    // The same function converted again has the same identity, so it removes the listener.
    EXPECT_TRUE(env.Run<bool>("return emitter:RemoveListener(onA)", "c"));
    EXPECT_FALSE(env.Run<bool>("return emitter:RemoveListener(function(v) end)", "c"));
    emitter.Emit(2);
    EXPECT_EQ(env.Run<std::string>("return table.concat(seen, ',')", "c"), "a1,b1,b2");
}

TEST_F(CallbackTest, BoundListenersNameTargetAndFunction) {
    env.Run(R"(
        local Panel = {}
        function Panel.onValue(self, v) seen[#seen + 1] = self.name .. v end
        p1 = {name = 'p1'} p2 = {name = 'p2'}
        emitter:AddBound(p1, Panel.onValue)
        emitter:AddBound(p2, Panel.onValue)
        emitter:AddBound(p1, Panel.onValue)
    )", "c");
    ASSERT_EQ(emitter.listeners.size(), 3u);
    const auto& l = emitter.listeners;
    EXPECT_EQ(l[0].identity.function, l[1].identity.function);
    EXPECT_FALSE(l[0].identity == l[1].identity);
    EXPECT_TRUE(l[0].identity == l[2].identity);
    emitter.Emit(7);
    EXPECT_EQ(env.Run<std::string>("return table.concat(seen, ',')", "c"), "p17,p27,p17");
}

}  // namespace
}  // namespace ardel::lua
