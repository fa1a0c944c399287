// LuaEnv itself: errors with message and traceback, typed results and
// globals, the reference count Dispose checks, references that outlive their
// environment, built-in modules and script loaders behind require, empty
// package paths, and a full collection.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "bridge/binding.h"
#include "bridge/lua_env.h"

namespace ardel::lua {
namespace {

TEST(LuaEnvTest, LuaErrorCarriesMessageAndTraceback) {
    LuaEnv env;
    env.Run("function inner() error('boom') end\nfunction outer()\n  inner()\nend", "errs");
    auto outer = env.GetGlobal<LuaFunction>("outer");
    try {
        outer.Call();
        FAIL() << "no error";
    } catch (const LuaError& e) {
        EXPECT_STREQ(e.what(), "errs:1: boom");
        EXPECT_NE(e.stackTrace().find("stack traceback:"), std::string::npos) << e.stackTrace();
        EXPECT_NE(e.stackTrace().find("inner"), std::string::npos) << e.stackTrace();
        EXPECT_NE(e.stackTrace().find("errs:3:"), std::string::npos) << e.stackTrace();
    }
    // The stack is balanced after the failed call.
    EXPECT_EQ(lua_gettop(env.state()), 0);
}

TEST(LuaEnvTest, NonStringErrorObjectsBecomeText) {
    LuaEnv env;
    try {
        env.Run("error(setmetatable({}, {__tostring = function() return 'custom' end}))", "t");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_STREQ(e.what(), "custom");
    }
    try {
        env.Run("error({})", "t");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_STREQ(e.what(), "(error object is a table value)");
    }
}

TEST(LuaEnvTest, SyntaxErrorNamesTheChunk) {
    LuaEnv env;
    try {
        env.Load("x = = 1", "bad.chunk");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_NE(std::string(e.what()).find("bad.chunk:1:"), std::string::npos) << e.what();
    }
}

TEST(LuaEnvTest, RunReturnsTypedResults) {
    LuaEnv env;
    EXPECT_EQ(env.Run<int>("return 6 * 7", "r"), 42);
    auto [s, b] = env.Run<std::tuple<std::string, bool>>("return 'a\\0b', true", "r");
    EXPECT_EQ(s, std::string("a\0b", 3));
    EXPECT_TRUE(b);
    EXPECT_THROW(env.Run<int>("return 'x'", "r"), std::runtime_error);
    EXPECT_EQ(lua_gettop(env.state()), 0);
}

TEST(LuaEnvTest, GlobalsAsTypedFunctionReferences) {
    LuaEnv env;
    env.Run("function add(a, b) return a + b end; answer = 42", "g");
    auto add = env.GetGlobal<LuaFunction>("add");
    EXPECT_EQ(add.Call<double>(2, 3.5), 5.5);
    EXPECT_EQ(env.GetGlobal<int>("answer"), 42);
    EXPECT_FALSE(env.GetGlobal<LuaFunction>("missing").valid());
    EXPECT_THROW(env.GetGlobal<LuaFunction>("answer"), std::runtime_error);
}

TEST(LuaEnvTest, DisposeRefusesWhileReferencesAreHeld) {
    LuaEnv env;
    env.Run("function f() end; t = {}", "d");
    auto f = env.GetGlobal<LuaFunction>("f");
    auto t = env.GetGlobal<LuaTable>("t");
    EXPECT_EQ(env.liveRefs(), 2u);
    try {
        env.Dispose();
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("2 references"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(env.disposed());
    f.Reset();
    EXPECT_THROW(env.Dispose(), std::logic_error);
    LuaTable moved = std::move(t);
    EXPECT_FALSE(t.valid());
    EXPECT_EQ(env.liveRefs(), 1u);
    moved.Reset();
    EXPECT_EQ(env.liveRefs(), 0u);
    env.Dispose();
    EXPECT_TRUE(env.disposed());
    EXPECT_THROW(env.state(), std::logic_error);
}

TEST(LuaEnvTest, ReferencesOutlivingTheEnvironmentTurnInert) {
    LuaFunction f;
    {
        LuaEnv env;
        env.Run("function f() return 1 end", "i");
        f = env.GetGlobal<LuaFunction>("f");
    }
    EXPECT_FALSE(f.valid());
    EXPECT_THROW(f.Call<int>(), std::logic_error);
}

TEST(LuaEnvTest, CloneIsAnIndependentReference) {
    LuaEnv env;
    env.Run("t = {}", "c");
    auto t = env.GetGlobal<LuaTable>("t");
    LuaTable u = t.Clone();
    EXPECT_EQ(t.pointer(), u.pointer());
    EXPECT_EQ(env.liveRefs(), 2u);
    t.Reset();
    u.Set("k", 5);
    EXPECT_EQ(env.Run<int>("return t.k", "c"), 5);
}

TEST(LuaEnvTest, BuiltinOpenerRunsOnFirstRequireOnly) {
    static int opened = 0;
    opened = 0;
    LuaEnv env;
    env.AddBuiltin("counted", [](lua_State* L) {
        ++opened;
        lua_newtable(L);
        lua_pushnumber(L, 7);
        lua_setfield(L, -2, "seven");
        return 1;
    });
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(env.Run<int>("return require('counted').seven", "b"), 7);
    EXPECT_EQ(env.Run<bool>("return require('counted') == require('counted')", "b"), true);
    EXPECT_EQ(opened, 1);
}

TEST(LuaEnvTest, LoaderGetsTheNameAsWrittenAndItsChunkIsNamedAfterIt) {
    LuaEnv env;
    std::vector<std::string> asked;
    env.AddLoader([&](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        if (name == "ui.main.view") return "local M = {} function M.where() error('here') end return M";
        return std::nullopt;
    });
    env.Run("view = require('ui.main.view')", "l");
    EXPECT_EQ(asked, std::vector<std::string>{"ui.main.view"});
    try {
        env.Run("view.where()", "l");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_STREQ(e.what(), "ui.main.view:1: here");
    }
}

TEST(LuaEnvTest, LoaderMissesAndFailuresReachTheRequiringScript) {
    LuaEnv env;
    env.AddLoader([](const std::string& name) -> std::optional<std::string> {
        if (name == "broken") throw std::runtime_error("cannot decrypt broken");
        if (name == "syntax") return "return = 1";
        if (name == "odd") throw 42;  // not a std::exception
        return std::nullopt;
    });
    const struct {
        const char* module;
        const char* expected;
    } cases[] = {
        {"nowhere", "no file 'nowhere' (not found by the script loader)"},
        {"broken", "cannot decrypt broken"},
        {"syntax", "syntax:1:"},
        {"odd", "unknown C++ exception in 'require'"},
    };
    for (const auto& c : cases) {
        env.Globals().Set("name", c.module);
        auto [ok, message] = env.Run<std::tuple<bool, std::string>>("return pcall(require, name)", "m");
        EXPECT_FALSE(ok) << c.module;
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.module << ": " << message;
    }
}

TEST(LuaEnvTest, FilesNextToTheProcessAreNotModules) {
    LuaEnv env;
    EXPECT_EQ(env.Run<std::string>("return package.path .. '|' .. package.cpath", "p"), "|");
}

TEST(LuaEnvTest, FullGCCollectsUnreferencedValues) {
    LuaEnv env;
    env.Run("big = {} for i = 1, 100000 do big[i] = {i} end", "gc");
    const std::size_t before = env.memoryBytes();
    env.Run("big = nil", "gc");
    env.FullGC();
    EXPECT_LT(env.memoryBytes(), before / 2);
}

}  // namespace
}  // namespace ardel::lua
