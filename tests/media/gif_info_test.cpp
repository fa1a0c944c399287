// `ardel gif info` on GIFs written by the test, as a user runs it: the text
// and JSON forms, the delay minimum shown beside the file's own value, and
// one error line for damaged files, missing files and the pixel limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/ardel_process.h"
#include "support/temp_dir.h"
#include "tests/media/gifra_test_support.h"

namespace {

using ardel_test::RunArdel;
using ::testing::HasSubstr;

class GifInfo : public ::testing::Test {
public:
    GifInfo() {
        std::ofstream(file, std::ios::binary) << ardel::giftest::SolidGif({4, 0, 25}, 2);
        std::string cut = ardel::giftest::SolidGif({4, 4});
        std::ofstream(damaged, std::ios::binary) << cut.substr(0, cut.size() / 2);
    }
    ardel::testsupport::TempDir dir{"gif-info"};
    std::string file = (dir.path() / "a.gif").string();
    std::string damaged = (dir.path() / "cut.gif").string();
};

TEST_F(GifInfo, PrintsSizeFramesDelaysAndLoopCount) {
    auto r = RunArdel("gif info " + file);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("size: 4 x 2\nframes: 3\nloop count: 2\nduration: 0.39 s\n"));
    EXPECT_THAT(r.output, HasSubstr("delays:\n  0: 40 ms\n  1: 100 ms (0/100 s in the file)\n  2: 250 ms\n"));
}

TEST_F(GifInfo, JsonForTools) {
    auto r = RunArdel("gif info --json " + file);
    ASSERT_EQ(r.code, 0) << r.output;
    auto info = nlohmann::json::parse(r.output);
    EXPECT_EQ(info["width"], 4);
    EXPECT_EQ(info["frames"], 3);
    EXPECT_EQ(info["loopCount"], 2);
    ASSERT_EQ(info["delays"].size(), 3u);
    EXPECT_EQ(info["delays"][1]["hundredths"], 0);
    EXPECT_NEAR(info["delays"][1]["seconds"].get<double>(), 0.1, 1e-6);
}

TEST_F(GifInfo, BadInputIsOneErrorLine) {
    struct Case {
        std::string args, message;
    };
    const Case cases[] = {
        {damaged, "damaged GIF"},
        {(dir.path() / "none.gif").string(), "cannot read"},
        {file + " --max-gif-pixels 20", "pixel limit of 20"},
        {file + " --max-gif-pixels 0", "must be 1 or more"},
    };
    for (const auto& c : cases) {
        auto r = RunArdel("gif info " + c.args);
        EXPECT_EQ(r.code, 2) << c.args << ": " << r.output;
        EXPECT_THAT(r.output, ::testing::StartsWith("ardel: ")) << c.args;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.message)) << c.args;
    }
}

// The same limit set for scripts of `ardel lua`, the option before and after -e.
TEST_F(GifInfo, TheLimitReachesScripts) {
    const std::string code = "'local f = io.open(\"" + file + "\", \"rb\"); local ok, e = pcall(CS.GifDecoder.Decode, f:read(\"*a\")); print(ok, e)'";
    for (const std::string& args : {"lua --max-gif-pixels 20 -e " + code, "lua -e " + code + " --max-gif-pixels 20"}) {
        auto r = RunArdel(args);
        EXPECT_EQ(r.code, 0) << args << ": " << r.output;
        EXPECT_THAT(r.output, HasSubstr("false\tGIF frames over the pixel limit of 20")) << args;
    }
    auto r = RunArdel("lua -e " + code);
    EXPECT_THAT(r.output, HasSubstr("true")) << r.output;
}

}  // namespace
