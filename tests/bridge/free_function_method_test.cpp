// A method bound from a plain function pointer (not a lambda) is called with
// the right function: it used to be read from the wrong storage and crash.
#include <gtest/gtest.h>

#include "bridge/binding.h"
#include "bridge/lua_env.h"

namespace ardel::lua {
namespace {

struct Adder {
    double total = 0;
};

double AddTo(Adder& a, double v) { return a.total += v; }
double Scaled(const Adder* a, double f) { return a->total * f; }

TEST(FreeFunctionMethodTest, PlainFunctionPointersWorkAsMethods) {
    Class<Adder>("Test.FreeAdder").Constructor<>().Method("Add", &AddTo).Method("Scaled", &Scaled);
    LuaEnv env;
    EXPECT_EQ(env.Run<double>("local a = CS.Test.FreeAdder(); a:Add(2); a:Add(3); return a:Scaled(10)", "t"), 50.0);
}

}  // namespace
}  // namespace ardel::lua
