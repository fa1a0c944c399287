#include <gtest/gtest.h>

#include "bridge/lua_env.h"
#include "content/encrypt.h"

namespace ardel {
namespace {

TEST(EncryptLuaTest, ScriptsSeeTheContainerAndDigests) {
    Encrypt::SetKey("lua encrypt key");
    lua::LuaEnv env;
    EXPECT_EQ(env.Run<std::string>(R"(
        local e = CS.Encrypt.EnOneLua("hello")
        return #e .. " " .. CS.Encrypt.DeEnOneLua(e) .. " " .. tostring(CS.Encrypt.DeEnOneLua("garbage!!"))
            .. " " .. CS.Crypto.MD5ByStrLen("abc", 3))", "enc"),
              "12 hello nil 900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace ardel
