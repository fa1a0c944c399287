// What the binder knows of a signature (names, types, what may be left
// out), as `ardel api` and the overload errors show it, and where argument
// errors say they happened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "bridge/lua_env.h"

namespace ardel::lua {
namespace {

// Test class for the binder: played is the one piece of state, raised by both Play overloads and
// also bound directly as a field, so a script can read the effect of its calls.
struct Player {
    int played = 0;
};

// Takes the raw Lua state, so its signature says nothing about parameters or results. That is why
// Log below describes itself through Forms and not Params.
int NoArgs(lua_State*) { return 0; }

// The static initializer runs the binding chain once per process, so tests can call this in any
// order. Params and Forms describe the member added just before them, which makes the order of the
// chain matter.
void Register() {
    static const bool once = [] {
        Class<Player>("Docs.Player")
            .Constructor<>()
            .Method("Play", [](Player& p, int times, std::function<void()> done) {
                p.played += times;
                // A script may leave done out or pass nil, and it then arrives as an empty
                // function that must not be called.
                if (done) done();
            })
            .Params("times, done")
            .Method("Play", [](Player& p) { ++p.played; })
            .Method("Fetch", [](Player&, const std::string& url, const std::map<std::string, std::string>& headers,
                                std::optional<int> retries, LuaFunction cb) {
                // The result spells out how each argument arrived: Fetch('u', {a = '1'}) gives
                // "u:1:0", that is one header, missing retries read as 0, and no ":cb" because the
                // callback is empty.
                return url + ":" + std::to_string(headers.size()) + ":" + std::to_string(retries.value_or(0)) +
                       (cb ? ":cb" : "");
            })
            .Params("url, headers, retries, cb")
            .Method("Listen", [](Player&, std::function<void()> fn) {
                // The conversion itself would let nil through as an empty function, so the member
                // refuses it here. The "!" in its Params makes the docs show fn as required to
                // match.
                if (!fn) throw std::invalid_argument("Listen needs a function");
            })
            .Params("fn!")
            .Method("SetActive", [](Player&, bool on) { return on; })
            .Static("Log", &NoArgs)
            .Forms({"message: string, module?: string", "module: string, format: string, args: any[] -> string"})
            .Field("played", &Player::played);
        return true;
    }();
    (void)once;
}

// Looks among the methods first, then the statics, and returns the first overload registered.
// Only("Play") is therefore the one taking times and done, and a name in neither map throws from
// at().
const Callable& Only(const std::string& member) {
    const ClassInfo* cls = FindClass("Docs.Player");
    EXPECT_NE(cls, nullptr);
    if (auto it = cls->methods.find(member); it != cls->methods.end()) return *it->second.front();
    return *cls->statics.at(member).front();
}

// Joins the parameters as "name?: type", with the "?" only on those that may be left out. An
// unnamed parameter keeps its colon, as in ": boolean".
std::string Describe(const std::vector<ParamDoc>& params) {
    std::string out;
    for (const auto& p : params) out += (out.empty() ? "" : ", ") + p.name + (p.optional ? "?" : "") + ": " + p.type;
    return out;
}

TEST(BindingDocsTest, NamesTypesAndWhatMayBeLeftOut) {
    Register();
    // A map the member needs is required; an optional, a function and a
    // callback may be nil, as the conversions accept it.
    EXPECT_EQ(Describe(ParamsOf(Only("Fetch"))),
              "url: string, headers: table<string, string>, retries?: integer, cb?: function");
    EXPECT_EQ(Describe(ParamsOf(Only("Play"))), "times: integer, done?: fun()");
    EXPECT_EQ(Describe(ParamsOf(Only("SetActive"))), ": boolean") << "an unnamed parameter";
    EXPECT_EQ(Describe(ParamsOf(Only("Listen"))), "fn: fun()") << "the member refuses nil itself";
    std::string result;
    // ParseForm hands back the parameters and writes what follows "->" into result, here "string".
    EXPECT_EQ(Describe(ParseForm(Only("Log").forms[1], &result)), "module: string, format: string, args: any[]");
    EXPECT_EQ(result, "string");
    EXPECT_EQ(Describe(ParseForm(Only("Log").forms[0], &result)), "message: string, module?: string");
    // This form has no "->", so result must be cleared and not keep the "string" left by the parse
    // before.
    EXPECT_EQ(result, "");
}

TEST(BindingDocsTest, DeclarationsThatDoNotFitAreRefusedAtRegistration) {
    struct Thing {
        int x = 0;
    };
    auto cls = Class<Thing>("Docs.Thing");
    cls.Method("Two", [](Thing&, int, int) {});
    // A refused declaration throws but leaves cls usable: the calls below go on with the same
    // object.
    EXPECT_THROW(cls.Params("a"), std::logic_error) << "one name for two parameters";
    EXPECT_THROW(cls.Forms({"a: string"}), std::logic_error) << "forms are for members that read the stack";
    // Raw is now the latest member, so the next two checks apply to it. It has no visible
    // parameters for Params to name, while Forms suits it but still has to parse.
    cls.Static("Raw", &NoArgs);
    EXPECT_THROW(cls.Params("a"), std::logic_error);
    EXPECT_THROW(cls.Forms({"a string"}), std::logic_error) << "a parameter without a type";
    // Adding a field ends the run of describable members, so even an empty Params is refused after
    // it.
    cls.Field("x", &Thing::x);
    EXPECT_THROW(cls.Params(""), std::logic_error) << "names follow a member, not a field";
}

class BindingWhereTest : public ::testing::Test {
protected:
    // The comma operator runs Register before the environment is made. The order matters because
    // an environment knows only the classes bound before its creation.
    BindingWhereTest() : env((Register(), LuaEnv())) {}
    // Runs the code under a chunk name that then shows up as the file in the message. An exception
    // other than LuaError is not caught and fails the test.
    std::string ErrorOf(const std::string& code) {
        try {
            env.Run(code, "game/hero.lua");
        } catch (const LuaError& e) {
            return e.what();
        }
        return "no error";
    }
    LuaEnv env;
};

TEST_F(BindingWhereTest, ArgumentErrorsStartWithTheCallingLine) {
    const struct {
        const char* name;
        const char* code;
        const char* expected;
    } cases[] = {
        {"method", "local p = CS.Docs.Player()\n\np:SetActive('yes')",
         "game/hero.lua:3: bad argument #1 to 'SetActive' (boolean expected, got string)"},
        {"inside a function", "local function f(p)\n  local r = p:Fetch(nil)\n  return r\nend\nf(CS.Docs.Player())",
         "game/hero.lua:2: bad argument #1 to 'Fetch' (string expected, got nil)"},
        {"a needed map", "CS.Docs.Player():Fetch('u', nil)",
         "game/hero.lua:1: bad argument #2 to 'Fetch' (table expected, got nil)"},
        {"field through its setter", "local p = CS.Docs.Player()\np.played = 'x'",
         "game/hero.lua:2: bad value for 'played' (number expected, got string)"},
        {"no overload", "CS.Docs.Player():Play('x')",
         "game/hero.lua:1: no overload of 'Play' takes (string); it takes (integer, function?) or ()"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.code), c.expected) << c.name;
    // Left-out parameters that may be nil work the same through one signature or overloads.
    EXPECT_EQ(env.Run<std::string>("return CS.Docs.Player():Fetch('u', {a = '1'})", "x"), "u:1:0");
    // Both calls pick the overload with times, one with done left out and one with nil, so played
    // ends at 2 + 3 = 5.
    EXPECT_EQ(env.Run<int>("local p = CS.Docs.Player() p:Play(2) p:Play(3, nil) return p.played", "x"), 5);
}

}  // namespace
}  // namespace ardel::lua
