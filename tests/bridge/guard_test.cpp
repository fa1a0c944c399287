// C++ exceptions of every kind reach scripts as Lua errors, raised by the one
// guard: bound members, members that read the stack themselves, raw statics.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>

#include "bridge/binding.h"
#include "bridge/lua_env.h"

namespace ardel::lua {
namespace {

struct NotAnException {};

struct Gadget {
    int value = 0;
};

// gadget:Store(n): reads its argument itself.
int Store(lua_State* L) {
    Gadget* g = Stack<Gadget>::pointer(L, 1);
    g->value = Stack<int>::get(L, 2);
    return 0;
}

// gadget:Describe(x): calls tostring(x), which may raise a Lua error of its own.
int Describe(lua_State* L) {
    std::string prefix = "gadget ";  // alive while the Lua error unwinds through here
    lua_getglobal(L, "tostring");
    lua_pushvalue(L, 2);
    lua_call(L, 1, 1);
    const std::string text = prefix + lua_tostring(L, -1);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int ThrowOdd(lua_State*) { throw NotAnException{}; }
int ThrowStd(lua_State*) { throw std::runtime_error("raw static failed"); }

void Register() {
    static const bool once = [] {
        Class<Gadget>("Test.Gadget")
            .Constructor<>()
            .Method("Odd", [](Gadget&) { throw NotAnException{}; })
            .Method("Value", [](const Gadget& g) { return g.value; })
            .RawMethod("Store", &Store)
            .RawMethod("Describe", &Describe)
            .RawMethod("Odder", &ThrowOdd)
            .Static("Fail", &ThrowStd)
            .Static("OddStatic", &ThrowOdd);
        return true;
    }();
    (void)once;
}

class GuardTest : public ::testing::Test {
protected:
    GuardTest() : env((Register(), LuaEnv())) {}
    LuaEnv env;
};

TEST_F(GuardTest, EveryExceptionBecomesALuaErrorNamingTheMember) {
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        // Not a std::exception: still an error the script catches.
        {"return pcall(g.Odd, g)", "unknown C++ exception in 'Odd'"},
        {"return pcall(g.Odder, g)", "unknown C++ exception in 'Odder'"},
        {"return pcall(CS.Test.Gadget.OddStatic)", "unknown C++ exception in 'OddStatic'"},
        {"return pcall(CS.Test.Gadget.Fail)", "raw static failed"},
        // A raw method's conversions are numbered from its first argument, through pcall too.
        {"return pcall(g.Store, g, 'x')", "bad argument #1 to 'Store' (number expected, got string)"},
        {"return pcall(g.Store, 5, 1)", "calling 'Store' on bad self (Test.Gadget expected, got number)"},
        {"return pcall(function() return g:Store(2^40) end)",
         "bad argument #1 to 'Store' (number in integer range expected, got number)"},
        // A Lua error raised inside a raw method keeps its own message.
        {"return pcall(g.Describe, g, setmetatable({}, {__tostring = function() error('no text', 0) end}))",
         "no text"},
    };
    env.Run("g = CS.Test.Gadget()", "setup");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto [ok, message] = env.Run<std::tuple<bool, std::string>>(c.code, "guard");
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, c.message);
    }
    // The state is intact afterwards, and raw methods work.
    EXPECT_EQ(env.Run<std::string>("g:Store(7) return g:Describe(g:Value())", "after"), "gadget 7");
}

TEST_F(GuardTest, ANonStdExceptionOutsidePcallReachesCxxAsALuaError) {
    try {
        env.Run("CS.Test.Gadget():Odd()", "outside");
        ADD_FAILURE() << "no error";
    } catch (const LuaError& e) {
        EXPECT_NE(std::string(e.what()).find("unknown C++ exception in 'Odd'"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace ardel::lua
