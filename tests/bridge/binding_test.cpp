// The class binder on test classes bound as CS.Test.*: overloads by argument
// count then type, properties, fields, statics, enums, ownership of what
// scripts construct, inheritance, the error texts scripts see, and engine
// objects held weakly (using a destroyed one is an error).
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "bridge/binding.h"
#include "bridge/lua_env.h"

namespace ardel::lua {
namespace {

int g_countersAlive = 0;

struct Counter {
    Counter() { ++g_countersAlive; }
    explicit Counter(double v) : value(v) { ++g_countersAlive; }
    Counter(const Counter& o) : value(o.value), step(o.step), label(o.label) { ++g_countersAlive; }
    virtual ~Counter() { --g_countersAlive; }

    double Add(double x) { return value += x; }
    std::string Set(int v) {
        value = v;
        return "int";
    }
    std::string Set(const std::string& s) {
        label = s;
        return "string";
    }
    std::string Set(int a, int b) {
        value = a + b;
        return "two";
    }
    double GetValue() const { return value; }
    void SetValue(double v) { value = v; }
    void Fail() { throw std::runtime_error("native failure"); }
    static int Twice(int x) { return 2 * x; }

    double value = 0;
    int step = 1;
    std::string label;
};

struct Special : Counter {
    int Extra() const { return 99; }
};

enum class ResType { Sprite = 5, Audio = 7 };

class Node : public engine::Object {
public:
    using engine::Object::MarkDestroyed;
    using engine::Object::Object;
    std::string GetComponent(const std::string& type) const { return name() + "/" + type; }
};

class SpriteNode : public Node {
public:
    using Node::Node;
    int Frames() const { return 12; }
};

double g_static = 1.5;

void Register() {
    static const bool once = [] {
        Class<Counter>("Test.Counter")
            .Constructor<>()
            .Constructor<double>()
            .Method("Add", &Counter::Add)
            .Method("Set", static_cast<std::string (Counter::*)(int)>(&Counter::Set))
            .Method("Set", static_cast<std::string (Counter::*)(const std::string&)>(&Counter::Set))
            .Method("Set", static_cast<std::string (Counter::*)(int, int)>(&Counter::Set))
            .Method("Fail", &Counter::Fail)
            .Method("Scaled", [](const Counter& c, int by) { return c.value * by; })
            .Property("Value", &Counter::GetValue, &Counter::SetValue)
            .Property("Doubled", [](const Counter& c) { return c.value * 2; })
            .Field("step", &Counter::step)
            .Field("label", &Counter::label)
            .Static("Twice", &Counter::Twice)
            .Static("Total", [](const Counter& a, const Counter& b) { return a.value + b.value; })
            .StaticProperty("Shared", [] { return g_static; }, [](double v) { g_static = v; })
            .Constant("Max", 10);
        Class<Special>("Test.Special").Base<Counter>().Constructor<>().Method("Extra", &Special::Extra);
        Enum<ResType>("Test.ResType").Value("Sprite", ResType::Sprite).Value("Audio", ResType::Audio);
        Class<Node>("Test.Node")
            .Method("GetComponent", &Node::GetComponent)
            .Property("name", [](const Node& n) { return n.name(); })
            .Static("isNull", &IsNullFunction);
        Class<SpriteNode>("Test.SpriteNode").Base<Node>().Method("Frames", &SpriteNode::Frames);
        return true;
    }();
    (void)once;
}

class BindingTest : public ::testing::Test {
protected:
    BindingTest() : env((Register(), LuaEnv())) {}
    template <class R = std::string>
    R Run(const std::string& code) {
        return env.Run<R>(code, "b");
    }
    std::string ErrorOf(const std::string& code) {
        try {
            env.Run(code, "b");
        } catch (const LuaError& e) {
            return e.what();
        }
        return "no error";
    }
    LuaEnv env;
};

TEST_F(BindingTest, OverloadsByCountThenType) {
    Run<void>("c = CS.Test.Counter()");
    EXPECT_EQ(Run("return c:Set(5)"), "int");
    EXPECT_EQ(Run("return c:Set('five')"), "string");
    EXPECT_EQ(Run("return c:Set(2, 3) .. c.Value"), "two5");
    EXPECT_EQ(ErrorOf("c:Set(true)"), "b:1: no overload of 'Set' takes (boolean); it takes (integer), (string) or (integer, integer)");
    EXPECT_EQ(ErrorOf("c:Set({}, 1)"), "b:1: no overload of 'Set' takes (table, number); it takes (integer), (string) or (integer, integer)");
}

TEST_F(BindingTest, PropertiesAndFieldsReadAndWrite) {
    Run<void>("c = CS.Test.Counter(2)");
    EXPECT_EQ(Run<double>("c.Value = 4.5 return c.Value"), 4.5);
    EXPECT_EQ(Run<double>("return c.Doubled"), 9.0);
    EXPECT_EQ(Run<int>("c.step = 3 return c.step"), 3);
    EXPECT_EQ(Run("c.label = 'x\\0y' return c.label"), std::string("x\0y", 3));
    EXPECT_TRUE(Run<bool>("return c.nothing == nil"));
    EXPECT_EQ(ErrorOf("c.Doubled = 1"), "b:1: cannot set 'Doubled': it is read-only in Test.Counter");
    EXPECT_EQ(ErrorOf("c.nothing = 1"), "b:1: cannot set 'nothing': Test.Counter has no such member");
    EXPECT_EQ(ErrorOf("c.step = 'a'"), "b:1: bad value for 'step' (number expected, got string)");
}

TEST_F(BindingTest, StaticsConstantsAndEnums) {
    EXPECT_EQ(Run<int>("return CS.Test.Counter.Twice(21)"), 42);
    EXPECT_EQ(Run<int>("return CS.Test.Counter.Max"), 10);
    EXPECT_EQ(Run<double>("CS.Test.Counter.Shared = 2.5 return CS.Test.Counter.Shared"), 2.5);
    EXPECT_EQ(g_static, 2.5);
    EXPECT_TRUE(Run<bool>("return CS.Test.ResType.Sprite == 5 and CS.Test.ResType.Audio == 7"));
}

TEST_F(BindingTest, ConstructorsAndLuaOwnership) {
    const int before = g_countersAlive;
    EXPECT_EQ(Run<double>("local a, b = CS.Test.Counter(), CS.Test.Counter(3) return a.Value + b.Value"), 3.0);
    EXPECT_EQ(Run<double>("return CS.Test.Counter(1):Add(2)"), 3.0);
    env.FullGC();
    EXPECT_EQ(g_countersAlive, before);
    EXPECT_EQ(ErrorOf("CS.Test.Counter('x')"), "b:1: no overload of 'Test.Counter' takes (string); it takes () or (number)");
}

struct Late {
    int Seven() const { return 7; }
};

TEST_F(BindingTest, InstanceMetatablesAreMadeOnFirstObjectForClassesBoundBefore) {
    // A derived class's objects first, before any of its base: they still
    // find the base's members; later objects share the metatable made then.
    EXPECT_EQ(Run<double>("local s = CS.Test.Special() return s:Add(1) + s:Extra()"), 100.0);
    EXPECT_EQ(Run<std::string>("return tostring(getmetatable(CS.Test.Special()) == getmetatable(CS.Test.Special()))"),
              "true");
    EXPECT_EQ(Run<double>("return CS.Test.Counter(2):Add(3)"), 5.0);
    // A class bound after the environment was made is not this environment's.
    static const bool bound = [] {
        Class<Late>("Test.Late").Method("Seven", &Late::Seven);
        return true;
    }();
    (void)bound;
    try {
        env.Globals().Set("late", std::make_shared<Late>());
        ADD_FAILURE() << "a class bound after the environment was pushed";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("class Test.Late was bound after this Lua environment was created"),
                  std::string::npos)
            << e.what();
    }
    LuaEnv fresh;
    fresh.Globals().Set("late", std::make_shared<Late>());
    EXPECT_EQ(fresh.Run<int>("return late:Seven()", "late"), 7);
}

TEST_F(BindingTest, InheritanceFindsBaseMembersAndPassesAsBase) {
    Run<void>("s = CS.Test.Special() s:Add(4) s.step = 2");
    EXPECT_EQ(Run<int>("return s:Extra() + s.step"), 101);
    EXPECT_EQ(Run<double>("return CS.Test.Counter.Total(s, CS.Test.Counter(1))"), 5.0);
    // A base object does not pass as the derived class.
    EXPECT_NE(ErrorOf("local extra = CS.Test.Special().Extra extra(CS.Test.Counter())").find("bad self"), std::string::npos);
}

TEST_F(BindingTest, ArgumentAndSelfErrors) {
    Run<void>("c = CS.Test.Counter()");
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"c:Add('x')", "b:1: bad argument #1 to 'Add' (number expected, got string)"},
        {"c.Add(5)", "b:1: calling 'Add' on bad self (Test.Counter expected, got number)"},
        {"c:Scaled(2^40)", "b:1: bad argument #1 to 'Scaled' (number in integer range expected, got number)"},
        {"CS.Test.Counter.Total(c, 5)", "b:1: bad argument #2 to 'Total' (Test.Counter expected, got number)"},
        {"c:Fail()", "native failure"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.code), c.expected) << c.code;
    // Native exceptions reach scripts as ordinary errors that pcall catches.
    EXPECT_EQ(Run("local ok, e = pcall(c.Fail, c) return tostring(ok) .. ':' .. e"), "false:native failure");
}

TEST_F(BindingTest, EngineObjectsAreWeakAndKeepTheirUserdata) {
    SpriteNode node("hero");
    env.Globals().Set("a", engine::Handle<Node>(&node));
    env.Globals().Set("b", &node);
    EXPECT_TRUE(Run<bool>("return rawequal(a, b)"));
    EXPECT_TRUE(Run<bool>("local t = {[a] = 1} return t[b] == 1"));
    // Pushed as a Node, it still shows its own class.
    EXPECT_EQ(Run<int>("return a:Frames()"), 12);
    EXPECT_EQ(Run("return a:GetComponent('Image') .. ' ' .. a.name"), "hero/Image hero");
    EXPECT_FALSE(Run<bool>("return CS.Test.Node.isNull(a)"));

    node.MarkDestroyed();
    EXPECT_TRUE(Run<bool>("return CS.Test.Node.isNull(a) and CS.Test.Node.isNull(nil)"));
    EXPECT_EQ(ErrorOf("a:GetComponent('Image')"), "b:1: attempt to call 'GetComponent' on a destroyed object");
    EXPECT_EQ(ErrorOf("return a.name"), "b:1: attempt to access 'name' on a destroyed object");
    auto back = env.GetGlobal<engine::Handle<Node>>("a");
    EXPECT_FALSE(back);
}

TEST_F(BindingTest, EngineHandleComesBackFromLua) {
    Node node("n");
    env.Globals().Set("n", engine::Handle<Node>(&node));
    EXPECT_EQ(env.GetGlobal<engine::Handle<Node>>("n").get(), &node);
    EXPECT_FALSE(env.GetGlobal<engine::Handle<SpriteNode>>("missing"));
    EXPECT_THROW(env.GetGlobal<engine::Handle<SpriteNode>>("n"), std::runtime_error);
}

TEST_F(BindingTest, ValuesCrossAsTables) {
    env.Globals().Set("list", std::vector<int>{3, 4});
    env.Globals().Set("map", std::map<std::string, std::string>{{"k", "v"}});
    EXPECT_EQ(Run("return #list .. list[1] .. list[2] .. map.k"), "234v");
    EXPECT_EQ(env.Run<std::vector<double>>("return {1.5, 2}", "b"), (std::vector<double>{1.5, 2}));
    EXPECT_EQ((env.Run<std::map<std::string, int>>("return {a = 1}", "b")), (std::map<std::string, int>{{"a", 1}}));
    EXPECT_EQ(env.Run<std::optional<int>>("return nil", "b"), std::nullopt);
    EXPECT_THROW(env.Run<std::vector<int>>("return {1, 'x'}", "b"), std::runtime_error);
}

}  // namespace
}  // namespace ardel::lua

namespace ardel::lua {
namespace {

// The lean call path must reject values that merely look like a box address.
TEST_F(BindingTest, SelfCheckSurvivesForeignValues) {
    Run<void>("c = CS.Test.Counter() c:Add(1) add = c.Add");
    lua_State* L = env.state();
    static double notABox = 0;
    lua_pushlightuserdata(L, &notABox);
    lua_setglobal(L, "light");
    EXPECT_NE(ErrorOf("add(light, 1)").find("bad self"), std::string::npos);
    EXPECT_NE(ErrorOf("add(newproxy(), 1)").find("bad self"), std::string::npos);
    // The last object used is collected; a value carrying its old address must not pass.
    env.GetGlobal<LuaRef>("c").Push(L);
    void* old = lua_touserdata(L, -1);
    lua_pop(L, 1);
    Run<void>("c = nil");
    env.FullGC();
    lua_pushlightuserdata(L, old);
    lua_setglobal(L, "stale");
    EXPECT_NE(ErrorOf("add(stale, 1)").find("bad self"), std::string::npos);
}

}  // namespace
}  // namespace ardel::lua
