// The bundle loader as scripts call it.
#include <gtest/gtest.h>

#include "bridge/lua_env.h"
#include "content_fixture.h"

namespace ardel {
namespace {

using AbLoaderLuaTest = testing::ContentFixture;

// UnLoadAB takes a table of names or a single string as its second argument. The trace shows it in
// steps: a, b and c load, the table call takes a and c, the string call takes b, and an empty
// table is accepted. loaded() sorts, so the order of GetAllABList does not matter.
TEST_F(AbLoaderLuaTest, UnloadsOneBundleOrAListOfThem) {
    Bundles({{"a/A.txt", "a"}, {"b/B.txt", "b"}, {"c/C.txt", "c"}}, "vesk");
    lua::LuaEnv env;
    EXPECT_EQ(env.Run<std::string>(R"(
        local A = CS.AbLoader
        A.Init()
        local function loaded()
            local list = A.GetAllABList()
            table.sort(list)
            return table.concat(list, ",")
        end
        for _, name in ipairs({ "a", "b", "c" }) do A.LoadFromBundleImmediate("vesk", name) end
        local before = loaded()
        A.UnLoadAB("vesk", { "a", "c" }, false)
        local afterList = loaded()
        A.UnLoadAB("vesk", "b", false)
        local afterOne = loaded()
        A.UnLoadAB("vesk", {}, true)
        return before .. " | " .. afterList .. " | [" .. afterOne .. "]")", "ab"),
              "a,b,c | b | []");
}

}  // namespace
}  // namespace ardel
