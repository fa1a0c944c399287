// What Dispose lets go of by itself (callbacks, and garbage that held
// references), and what it still refuses for (owned references), by name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "bridge/lua_env.h"

namespace ardel::lua {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A native object scripts make and own; it keeps what it is given.
struct Keeper {
    LuaRef owned;                                  // an ordinary reference
    std::function<std::string(int)> fn;            // a script callback
    Callback<void(int)> listener;                  // a callback with its identity
    Callback<void(int)> bound;                     // bound to a target
    std::function<bool(int)> question;             // answers true once let go of
};

void Register() {
    static const bool once = [] {
        Class<Keeper>("Test.Keeper")
            .Constructor<>()
            .Method("Own", [](Keeper& k, LuaRef v) { k.owned = std::move(v); })
            .Method("SetFn", [](Keeper& k, std::function<std::string(int)> f) { k.fn = std::move(f); })
            .Method("SetListener", [](Keeper& k, Callback<void(int)> c) { k.listener = std::move(c); })
            .Method("SetBound", [](Keeper& k, LuaRef target, LuaFunction f) {
                k.bound = BindListener<void, int>(std::move(target), std::move(f));
            })
            .Method("SetQuestion", [](Keeper& k, LuaFunction f) {
                k.question = ToFunction<bool, int>(std::move(f), true);
            });
        return true;
    }();
    (void)once;
}

class EnvReleaseTest : public ::testing::Test {
protected:
    EnvReleaseTest() : env((Register(), LuaEnv())) {}
    LuaEnv env;
};

TEST_F(EnvReleaseTest, HeldCallbacksOfEveryFormAreLetGoOfAndAnswerDefaults) {
    env.Run(R"(
        seen = {}
        k = CS.Test.Keeper()
        k:SetFn(function(n) seen[#seen + 1] = "fn"; return "got " .. n end)
        k:SetListener(function(n) seen[#seen + 1] = "listener" end)
        k:SetBound({}, function(self, n) seen[#seen + 1] = "bound" end)
        k:SetQuestion(function(n) seen[#seen + 1] = "question"; return false end)
    )", "k");
    auto keeper = env.GetGlobal<std::shared_ptr<Keeper>>("k");
    EXPECT_EQ(keeper->fn(1), "got 1");
    keeper->listener(1);
    keeper->bound(1);
    EXPECT_FALSE(keeper->question(1));
    EXPECT_EQ(env.Run<std::vector<std::string>>("return seen", "k"),
              (std::vector<std::string>{"fn", "listener", "bound", "question"}));
    EXPECT_EQ(env.ownedRefs(), 0u);
    EXPECT_EQ(env.callbackRefs(), 5u);

    env.Dispose();
    ASSERT_TRUE(env.disposed());
    // None of them reaches the closed state (under AddressSanitizer a call
    // would read freed memory); each answers its default.
    EXPECT_EQ(keeper->fn(2), "");
    keeper->listener(2);
    keeper->bound(2);
    EXPECT_TRUE(keeper->question(2));
    EXPECT_NE(keeper->listener.identity.function, nullptr);  // identities stay comparable
}

TEST_F(EnvReleaseTest, DisposeCollectsWhatOnlyGarbageOrCallbacksKeptAlive) {
    env.Run(R"(
        -- garbage two rounds deep: a's reference keeps b alive until a goes
        do
            local a, b = CS.Test.Keeper(), CS.Test.Keeper()
            a:Own(b)
            b:Own({})
        end
        -- reachable only through a callback that a live object holds
        do
            local d = CS.Test.Keeper()
            d:Own({})
            holder = CS.Test.Keeper()
            holder:SetFn(function() return tostring(d) end)
        end
        -- a listener whose function keeps its own keeper alive
        do
            local e = CS.Test.Keeper()
            e:Own({})
            e:SetListener(function() return e end)
        end
    )", "g");
    EXPECT_EQ(env.ownedRefs(), 4u);
    EXPECT_NO_THROW(env.Dispose());
    EXPECT_TRUE(env.disposed());
}

TEST_F(EnvReleaseTest, RefusedDisposeNamesTheHoldersAndKeepsTheEnvironmentSound) {
    env.Run(R"(
        widget = setmetatable({}, { __name = "ui.Widget" })
        function handler() end
        k = CS.Test.Keeper()
        k:SetFn(function() return "old" end)
    )", "r");
    LuaTable named = env.GetGlobal<LuaTable>("widget");
    named.SetHolder("Panel.m_widget");
    LuaFunction unnamed = env.GetGlobal<LuaFunction>("handler");
    auto keeper = env.GetGlobal<std::shared_ptr<Keeper>>("k");
    env.Run("k = nil", "r");
    EXPECT_THAT(env.ownedRefHolders(),
                ElementsAre("Panel.m_widget: a table of class ui.Widget", "unnamed: a function (r:3)"));
    try {
        env.Dispose();
        FAIL() << "Dispose went through with references held";
    } catch (const std::logic_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("native code still holds 2 references"));
        EXPECT_THAT(e.what(), HasSubstr("Panel.m_widget: a table of class ui.Widget"));
        EXPECT_THAT(e.what(), HasSubstr("unnamed: a function (r:3)"));
    }
    ASSERT_FALSE(env.disposed());
    EXPECT_EQ(env.Run<int>("return 1 + 1", "r"), 2);
    // The callbacks were let go of all the same.
    EXPECT_EQ(keeper->fn(0), "");

    // A new reference takes the slot the callback had (the registry reuses
    // the slot freed last); dropping the old callback afterwards must not
    // free it under the new owner.
    lua_State* L = env.state();
    lua_newtable(L);
    lua_pushnumber(L, 7);
    lua_setfield(L, -2, "v");
    LuaTable fresh(L, -1);
    lua_pop(L, 1);
    const void* freshTable = fresh.pointer();
    keeper.reset();
    env.Tick();
    LuaTable other = env.Run<LuaTable>("return { v = 8 }", "r");
    EXPECT_EQ(fresh.pointer(), freshTable);
    EXPECT_EQ(fresh.Get<int>("v"), 7);
    EXPECT_EQ(other.Get<int>("v"), 8);

    named.Reset();
    unnamed.Reset();
    fresh.Reset();
    other.Reset();
    env.Dispose();
    EXPECT_TRUE(env.disposed());
}

TEST_F(EnvReleaseTest, CloneKeepsTheKindAndCallbacksMadeLaterStayLive) {
    env.Run("function f() return 5 end", "c");
    LuaFunction cb = env.GetGlobal<LuaFunction>("f");
    cb.MakeCallback();
    LuaFunction copy = cb.Clone();
    EXPECT_TRUE(copy.isCallback());
    EXPECT_EQ(env.ownedRefs(), 0u);
    EXPECT_EQ(env.callbackRefs(), 2u);
    copy.Reset();
    EXPECT_EQ(env.callbackRefs(), 1u);
    EXPECT_EQ(cb.Call<int>(), 5);
    env.Dispose();
    EXPECT_TRUE(cb.released());
    EXPECT_EQ(cb.Call<int>(), 0);
    // An owned reference that outlived its environment still fails loudly.
    LuaFunction plain;
    {
        LuaEnv other;
        other.Run("function g() end", "o");
        plain = other.GetGlobal<LuaFunction>("g");
    }
    EXPECT_THROW(plain.Call(), std::logic_error);
}

}  // namespace
}  // namespace ardel::lua
