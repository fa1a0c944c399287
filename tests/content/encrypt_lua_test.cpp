// Encrypt and Crypto as scripts call them: the content container, the folder
// walks (encrypt in place and back, the JSON copy into `<folder>_e`)
// and the file helpers, over a temporary folder scripts get as `root`.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bridge/lua_env.h"
#include "content/encrypt.h"
#include "content/xxtea.h"
#include "support/temp_dir.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(EncryptLuaTest, ScriptsSeeTheContainerAndDigests) {
    Encrypt::SetKey("lua encrypt key");
    lua::LuaEnv env;
    EXPECT_EQ(env.Run<std::string>(R"(
        local e = CS.Encrypt.EnOneLua("hello")
        return #e .. " " .. CS.Encrypt.DeEnOneLua(e) .. " " .. tostring(CS.Encrypt.DeEnOneLua("garbage!!"))
            .. " " .. CS.Crypto.MD5ByStrLen("abc", 3))", "enc"),
              "12 hello nil 900150983cd24fb0d6963f7d28e17f72");
}

class EncryptLuaFilesTest : public ::testing::Test {
protected:
    EncryptLuaFilesTest() {
        Encrypt::SetKey("lua tree key");
        env.Globals().Set("root", root.string());
    }

    std::string Enc(const std::string& plain) const {
        std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
        auto out = xxtea::EncryptContainer(bytes, xxtea::MakeKey("lua tree key"));
        return std::string(out.begin(), out.end());
    }

    testsupport::TempDir tmp{"encrypt-lua"};
    fs::path root = tmp.path();
    lua::LuaEnv env;
};

TEST_F(EncryptLuaFilesTest, TreeToolsEncryptInPlaceAndBackAndCopyJson) {
    for (const char* folder : {"t/sub", "cfg/sub"}) fs::create_directories(root / folder);
    EXPECT_EQ(env.Run<std::string>(R"lua(
        local E = CS.Encrypt
        E.WriteText(root .. "/t/a.lua", "print('a')")
        E.WriteText(root .. "/t/b.json", '{"b":1}')
        E.WriteText(root .. "/t/sub/c.lua.txt", "")
        E.EnAllLua(root .. "/t")
        local enc = E.BLoadText(root .. "/t/a.lua")
        local json = E.LoadText(root .. "/t/b.json")
        E.DeEnAllLua(root .. "/t")
        return E.DeEnOneLua(enc) .. " " .. json .. " " .. E.LoadText(root .. "/t/a.lua") .. " ["
            .. E.LoadText(root .. "/t/sub/c.lua.txt") .. "]")lua", "tree"),
              "print('a') {\"b\":1} print('a') []");
    EXPECT_EQ(Read(root / "t/sub/c.lua.txt"), "");

    env.Run(R"(
        CS.Encrypt.WriteText(root .. "/cfg/x.json", '{"x":2}')
        CS.Encrypt.WriteText(root .. "/cfg/x.json.meta", "meta")
        CS.Encrypt.WriteText(root .. "/cfg/sub/y.lua", "return 1")
        CS.Encrypt.EncrypJson(root .. "/cfg"))", "json");
    EXPECT_EQ(Read(root / "cfg_e/x.json"), Enc("{\"x\":2}"));
    EXPECT_FALSE(fs::exists(root / "cfg_e/x.json.meta"));
    EXPECT_EQ(Read(root / "cfg/x.json"), "{\"x\":2}");  // the source stays
    EXPECT_EQ(Read(root / "cfg/sub/y.lua"), Enc("return 1"));
}

TEST_F(EncryptLuaFilesTest, FileHelpersReadWriteAndReportMissingFiles) {
    {
        std::ofstream(root / "bom.txt", std::ios::binary) << "\xEF\xBB\xBFtext";
    }
    EXPECT_EQ(env.Run<std::string>(R"(
        local E = CS.Encrypt
        E.WriteText(root .. "/bin", "a\0b\255")
        E.WriteText(root .. "/bin", "replaced\0")  -- create or replace
        return tostring(E.LoadText(root .. "/missing")) .. " " .. tostring(E.BLoadText(root .. "/missing")) .. " "
            .. E.LoadText(root .. "/bom.txt") .. " " .. #E.BLoadText(root .. "/bom.txt") .. " "
            .. #E.BLoadText(root .. "/bin"))", "files"),
              "nil nil text 7 9");
    EXPECT_EQ(Read(root / "bin"), std::string("replaced\0", 9));

    // A failing walk raises to the script and names the folder.
    auto [ok, message] =
        env.Run<std::tuple<bool, std::string>>("return pcall(CS.Encrypt.DeEnAllLua, root .. '/nowhere')", "err");
    EXPECT_FALSE(ok);
    EXPECT_NE(message.find("nowhere"), std::string::npos) << message;
}

}  // namespace
}  // namespace ardel
