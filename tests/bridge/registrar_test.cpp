// Bindings registered on first need (SetRegistrar): an environment made
// before they are does not build them until its CS is read or written or a
// bound value reaches it, and then sees exactly what an environment made
// after them sees.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/binding.h"
#include "bridge/lua_env.h"

namespace ardel::lua {
namespace {

struct Lazy {
    int Seven() const { return 7; }
};

int g_fills = 0;

// Each test sets it again; the class itself is bound once per process, as
// the program's registrar binds each of its classes once.
void FillLazy() {
    ++g_fills;
    static const bool bound = [] {
        Class<Lazy>("LazyNs.Thing").Constructor<>().Method("Seven", &Lazy::Seven).Constant("Answer", 42);
        return true;
    }();
    (void)bound;
}

class RegistrarTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fills = 0;
        SetRegistrar(&FillLazy);
    }
    void TearDown() override {
        // Leaves nothing pending for the tests after this one.
        EnsureRegistered();
        SetRegistrar(nullptr);
    }
};

TEST_F(RegistrarTest, AnEnvironmentRegistersTheBindingsOnlyWhenItsScriptsReachThem) {
    struct Case {
        const char* name;
        const char* first;     // the chunk that reaches the bindings first
        std::string expected;  // its result
    };
    const Case cases[] = {
        {"read of a class", "return CS.LazyNs.Thing.Answer", "42"},
        {"call of a constructor", "return CS.LazyNs.Thing():Seven()", "7"},
        {"read of a name nothing binds", "return tostring(CS.Nope)", "nil"},
        {"write of a field of its own", "CS.Mine = 'mine' return CS.Mine .. CS.LazyNs.Thing.Answer", "mine42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetRegistrar(&FillLazy);
        g_fills = 0;
        LuaEnv env;
        EXPECT_EQ(env.Run<int>("local x = 1 return x + 1", "plain"), 2);
        EXPECT_EQ(g_fills, 0) << "a chunk that never reads CS registered the bindings";
        EXPECT_EQ(env.Run<std::string>(std::string("return tostring((function() ") + c.first + " end)())", "first"),
                  c.expected);
        EXPECT_EQ(g_fills, 1);
        // Afterwards CS is the plain table of every class, as if filled at the start.
        EXPECT_EQ(env.Run<std::string>("return tostring(getmetatable(CS))", "mt"), "nil");
        EXPECT_EQ(env.Run<int>("local n = 0 for k in pairs(CS.LazyNs) do n = n + 1 end return n", "pairs"), 1);
        EXPECT_EQ(env.Run<int>("return CS.LazyNs.Thing():Seven()", "again"), 7);
    }
}

TEST_F(RegistrarTest, AValuePushedBeforeCsIsReadFindsItsClassAndFillsCs) {
    LuaEnv env;
    EXPECT_EQ(g_fills, 0);
    env.Globals().Set("lazy", std::make_shared<Lazy>());
    EXPECT_EQ(g_fills, 1);
    EXPECT_EQ(env.Run<int>("return lazy:Seven() + CS.LazyNs.Thing.Answer", "pushed"), 49);
}

TEST_F(RegistrarTest, LookupsAndEnvironmentsMadeAfterTheFillSeeTheClassesAtOnce) {
    EXPECT_NE(FindClass("LazyNs.Thing"), nullptr);
    EXPECT_EQ(g_fills, 1);
    LuaEnv env;
    EXPECT_EQ(env.Run<std::string>("return tostring(getmetatable(CS))", "mt"), "nil");
    EXPECT_EQ(env.Run<int>("return CS.LazyNs.Thing.Answer", "read"), 42);
    EXPECT_EQ(g_fills, 1);
}

}  // namespace
}  // namespace ardel::lua
