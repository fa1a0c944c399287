// The binder against the export lists: every listed class is bound, listed
// members are left out, the filter's members too, and every listed callback
// shape takes a script function.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "bridge/callback.h"
#include "bridge/lua_env.h"
#include "script/lua_export_config.h"
#include "script/register.h"

namespace ardel {
namespace {

using ::testing::IsEmpty;

// Checks what scripts can reach once the export lists have been applied to the bound classes. The
// order matters: classes are registered first, then Apply or ExcludeMembers takes members out, and
// only then is a LuaEnv created to look at the result from a script. The classes are registered
// without an environment at hand, so the probe classes use names of their own. Names or indexes
// that fail are collected in a vector, so that one run reports all of them.
TEST(LuaExportConfig, EveryListedClassIsBound) {
    RegisterClasses();
    std::vector<std::string> missing;
    for (const auto& name : LuaExportConfig::LuaCallNative()) {
        if (!lua::FindClass(name)) missing.push_back(name);
    }
    EXPECT_THAT(missing, IsEmpty());
}

// Stand-ins named as listed classes, bound after the real registration.
struct LightStandIn {
    float areaSize = 1, range = 2;
};
struct DictionaryStandIn {
    // Lets the calls show an effect: after one Add the first Remove counts down to 0 and returns
    // true, while on an empty object it would reach -1 and return false.
    int entries = 0;
};

TEST(LuaExportConfig, BlackListedAndFilteredMembersAreLeftOut) {
    RegisterClasses();
    lua::Class<LightStandIn>("Light")
        .Constructor<>()
        .Field("areaSize", &LightStandIn::areaSize)
        .Field("range", &LightStandIn::range);
    lua::Class<DictionaryStandIn>("Dictionary")
        .Constructor([] { return std::make_shared<DictionaryStandIn>(); })
        .Constructor([](std::vector<std::string>) { return std::make_shared<DictionaryStandIn>(); })
        .Method("TryAdd", [](DictionaryStandIn& d, const std::string&, int) { return ++d.entries > 0; })
        .Method("Remove", [](DictionaryStandIn& d, const std::string&) { return --d.entries >= 0; })
        .Method("Remove", [](DictionaryStandIn& d, const std::string&, int) { return --d.entries >= 0; })
        .Method("Add", [](DictionaryStandIn& d, const std::string&, int) { ++d.entries; });
    // A field counts twice, once for its getter and once for its setter: 2 + 1 + 1 + 1 = 5. A
    // higher count would mean that range, Add or the shorter Remove was lost too.
    EXPECT_EQ(LuaExportConfig::Apply(), 5u) << "areaSize's getter and setter, TryAdd, the list constructor, Remove/2";

    const lua::ClassInfo* dict = lua::FindClass("Dictionary");
    ASSERT_NE(dict, nullptr);
    ASSERT_EQ(dict->constructors.size(), 1u);
    EXPECT_TRUE(dict->constructors[0]->paramTypes().empty()) << "the constructor without a list stays";
    ASSERT_EQ(dict->methods.at("Remove").size(), 1u);
    EXPECT_EQ(dict->methods.at("Remove")[0]->paramTypes(), std::vector<std::string>{"string"});
    lua::LuaEnv env;
    // An excluded member reads as nil and raises no error. TryAdd is read with a dot and not
    // called, since calling nil would fail.
    EXPECT_EQ(env.Run<std::string>(R"(
        local l = CS.Light()
        local d = CS.Dictionary()
        d:Add("a", 1)
        return table.concat({ tostring(l.areaSize), tostring(l.range), tostring(d.TryAdd), tostring(d:Remove("a")) }, " "))",
                                   "export"),
              "nil 2 nil true");
}

TEST(LuaExportConfig, AListedOverloadGoesAlone) {
    struct Probe {};
    lua::Class<Probe>("ExportProbe")
        .Static("Pick", [](int) { return 1; })
        .Static("Pick", [](const std::string&) { return 2; });
    // The parameter types pick the overload, so only the string one goes: Pick(5) still returns 1,
    // and Pick('x') finds no match and makes pcall return false.
    EXPECT_EQ(lua::ExcludeMembers({{"ExportProbe", "Pick", {"string"}}}, {}), 1u);
    lua::LuaEnv env;
    EXPECT_EQ(env.Run<std::string>("return tostring(CS.ExportProbe.Pick(5)) .. ' ' .. tostring(pcall(CS.ExportProbe.Pick, 'x'))",
                                   "export"),
              "1 false");
}

// Binds a static taking the shape and calls it from Lua with a function; the
// native side calls back with default arguments.
template <class F>
bool TakesAScriptFunction(std::size_t index) {
    // A local class of a template is a separate type for each F, so every shape gets its own C++
    // type as well as its own Lua name.
    struct Holder {};
    const std::string name = "ShapeProbe" + std::to_string(index);
    lua::Class<Holder>(name).Static("Call", [](F f) {
        if (!f) return false;
        // Passing f to a generic lambda deduces its argument types. Each argument is then
        // value-initialized with const and reference stripped, so void(int, const std::string&)
        // would be called with 0 and an empty string.
        auto call = [&]<class R, class... A>(std::function<R(A...)>&) { f(std::remove_cvref_t<A>{}...); };
        call(f);
        return true;
    });
    lua::LuaEnv env;
    return env.Run<std::string>("local hit = false; local ok = CS." + name +
                                    ".Call(function() hit = true; return 0 end); return tostring(ok and hit)",
                                "shape") == "true";
}

TEST(LuaExportConfig, EveryListedCallbackShapeTakesAScriptFunction) {
    RegisterClasses();
    std::vector<std::size_t> refused;
    // Expands to one call per tuple index, in order. The index names the probe class and is also
    // what gets recorded for a refused shape.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((TakesAScriptFunction<std::tuple_element_t<I, LuaExportConfig::NativeCallLua>>(I) ? void() : refused.push_back(I)),
         ...);
    }(std::make_index_sequence<std::tuple_size_v<LuaExportConfig::NativeCallLua>>{});
    EXPECT_THAT(refused, IsEmpty());
}

}  // namespace
}  // namespace ardel
