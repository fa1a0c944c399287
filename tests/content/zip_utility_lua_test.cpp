// ZipUtility as scripts use it: script callbacks, the file and bytes forms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bridge/lua_env.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"
#include "support/temp_dir.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;

TEST(ZipUtilityLuaTest, ScriptCallbacksSeeEveryEntryAndCanSkipOnes) {
    engine::Log::SetSink([](const engine::LogEntry&) {});
    testsupport::TempDir tmp("zip-lua");
    const fs::path& dir = tmp.path();
    fs::create_directories(dir / "src/sub");
    std::ofstream(dir / "src/a.txt") << "alpha";
    std::ofstream(dir / "src/sub/b.txt") << "beta";
    lua::LuaEnv env;
    env.Globals().Set("dir", dir.string());
    auto result = env.Run<std::string>(R"(
        local seen = {}
        local zcb = CS.ZipUtility.ZipLuaCallback()
        zcb.OnPreZipCB = function(e) seen[#seen + 1] = "pre " .. e.name; return true end
        zcb.OnFinishedCB = function(ok) seen[#seen + 1] = "zipped " .. tostring(ok) end
        local ok = CS.ZipUtility.ZipByLua({ dir .. "/src" }, dir .. "/out.zip", "secret", zcb)
        local ucb = CS.ZipUtility.UnzipLuaCallback()
        ucb.OnPreUnzipCB = function(e) return e.name ~= "src/sub/b.txt" end
        ucb.OnPostUnzipCB = function(e) seen[#seen + 1] = "got " .. e.name end
        ucb.OnFinishedCB = function(r) seen[#seen + 1] = "unzipped " .. tostring(r) end
        local ok2 = CS.ZipUtility.UnzipFileByLua(dir .. "/out.zip", dir .. "/x", "secret", ucb)
        local bytes = io.open(dir .. "/out.zip", "rb"):read("*a")
        -- the in-memory form raises reader errors to the script
        local ok3, err = pcall(CS.ZipUtility.UnzipBytesByLua, bytes, dir .. "/y", "wrong", nil)
        local ok4 = CS.ZipUtility.UnzipBytesByLua(bytes, dir .. "/z", "secret", nil)
        return table.concat(seen, ",") .. " | " .. tostring(ok) .. tostring(ok2) .. tostring(ok3) .. tostring(ok4)
            .. " " .. tostring(err)
    )", "zip");
    EXPECT_THAT(result, ::testing::HasSubstr("pre src/,pre src/a.txt"));
    EXPECT_THAT(result, ::testing::HasSubstr("zipped true"));
    EXPECT_THAT(result, ::testing::HasSubstr("got src/a.txt"));
    EXPECT_THAT(result, ::testing::Not(::testing::HasSubstr("got src/sub/b.txt")));
    EXPECT_THAT(result, ::testing::HasSubstr("unzipped true | truetruefalsetrue"));
    // Traditional zip encryption checks a password against one byte of a random
    // header, so 1 time in 256 a wrong one passes and the data check fails instead.
    EXPECT_THAT(result, ::testing::ContainsRegex("password|Zlib error|CRC"));
    EXPECT_TRUE(fs::exists(dir / "z/src/sub/b.txt"));
    EXPECT_TRUE(fs::exists(dir / "x/src/a.txt"));
    EXPECT_FALSE(fs::exists(dir / "x/src/sub/b.txt"));
    engine::Log::SetSink(nullptr);
}

TEST(ZipUtilityLuaTest, NativeCallbackFormsTakeTheScriptCallbacks) {
    engine::Log::SetSink([](const engine::LogEntry&) {});
    testsupport::TempDir tmp("zip-lua-native");
    const fs::path& dir = tmp.path();
    std::ofstream(dir / "one.txt") << "one";
    lua::LuaEnv env;
    env.Globals().Set("dir", dir.string());
    EXPECT_EQ(env.Run<std::string>(R"(
        local seen = {}
        local zcb = CS.ZipUtility.ZipLuaCallback()
        zcb.OnPostZipCB = function(e) seen[#seen + 1] = "zip " .. e.name end
        local ok = CS.ZipUtility.Zip({ dir .. "/one.txt" }, dir .. "/n.zip", nil, zcb)
        local ucb = CS.ZipUtility.UnzipLuaCallback()
        ucb.OnFinishedCB = function(r) seen[#seen + 1] = "unzipped " .. tostring(r) end
        local ok2 = CS.ZipUtility.UnzipFile(dir .. "/n.zip", dir .. "/out", "", ucb)
        local ok3 = CS.ZipUtility.UnzipFile(dir .. "/n.zip", dir .. "/out2", "", nil)
        -- a callback of the other direction is no UnzipCallback
        local bad, err = pcall(CS.ZipUtility.UnzipFile, dir .. "/n.zip", dir .. "/out3", "", zcb)
        return table.concat(seen, ",") .. " " .. tostring(ok) .. tostring(ok2) .. tostring(ok3) .. tostring(bad)
            .. " " .. err)", "zip"),
              "zip one.txt,unzipped true truetruetruefalse zip:11: bad argument #4 to 'UnzipFile' "
              "(ZipUtility.UnzipCallback expected, got ZipUtility.ZipLuaCallback)");
    std::ifstream in(dir / "out/one.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "one");
    EXPECT_TRUE(fs::exists(dir / "out2/one.txt"));
    engine::Log::SetSink(nullptr);
}

}  // namespace
}  // namespace ardel
