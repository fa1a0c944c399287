// A movie's records read from a script: the reader's inflate, then the "pb"
// module loaded with the schema's descriptor set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bridge/lua_env.h"
#include "bridge/modules.h"

namespace ardel {
namespace {

// Reads fixture files as raw bytes and hands them to scripts as the global `file`, so that
// inflating and decoding happen on the Lua side. One script joins fields of the decoded movie into
// a line to compare; the other catches the reader's error.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(ARDEL_BINARY_DIR) + "/tests/media/fixtures/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SvgaLuaTest, ScriptsDecodeTheRecordsWithPb) {
    lua::LuaEnv env;
    lua::AddNativeModules(env);  // as the script host's environment has them
    env.Globals().Set("file", Fixture("movie_no_trailer.svga"));
    // table.concat takes only strings and numbers, so the third frame's transform, which is
    // absent, goes through tostring and shows as "nil".
    auto result = env.Run<std::string>(R"(
        local pb = require("pb")
        assert(pb.load(CS.Svga.SvgaReflection.Descriptor()))
        local movie = pb.decode("com.opensource.svga.MovieEntity", CS.Svga.SvgaReader.Inflate(file))
        local s = movie.sprites
        return table.concat({movie.version, movie.params.viewBoxWidth, movie.params.fps, #s,
                             s[1].imageKey, #s[1].frames, s[1].frames[1].transform.tx,
                             tostring(s[1].frames[3].transform), movie.audios[1].audioKey,
                             #movie.images.star > 0 and "png" or "none"}, " ")
    )", "svga");
    EXPECT_EQ(result, "2.0 300 20 3 star 3 10 nil bell png");
}

TEST(SvgaLuaTest, DamagedFilesRaiseTheReadersError) {
    lua::LuaEnv env;
    env.Globals().Set("file", Fixture("not_deflate.svga"));
    // pcall gets the function and its argument separately, so the error comes back as a value. The
    // limit is read afterwards, which shows that calls still work after the failure.
    auto result = env.Run<std::string>(R"(
        local ok, err = pcall(CS.Svga.SvgaReader.Inflate, file)
        return tostring(ok) .. " " .. tostring(err) .. " " .. CS.Svga.SvgaReader.MaxInflatedBytes()
    )", "svga");
    EXPECT_THAT(result, ::testing::StartsWith("false "));
    EXPECT_THAT(result, ::testing::HasSubstr("invalid DEFLATE data"));
    // 256 * 1024 * 1024 bytes.
    EXPECT_THAT(result, ::testing::EndsWith(" 268435456"));
}

}  // namespace
}  // namespace ardel
