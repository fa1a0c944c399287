// `ardel svga info` on the fixtures, as a user runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/ardel_process.h"

namespace {

using ardel_test::RunArdel;
using ::testing::HasSubstr;

// Runs the info command on fixture files under the build folder and checks its plain text, its
// JSON and its failures. The helper only builds a path, since the command opens the file itself;
// the failure cases spell out their whole argument text instead, because some of them put options
// before the file.
std::string Fixture(const std::string& name) { return std::string(ARDEL_BINARY_DIR) + "/tests/media/fixtures/" + name; }

// The expected pieces span several lines, so they pin order as well as content: images come as
// moon, star, while sprites come as star, moon, missing. A sprite whose image is absent is listed
// with a note and the exit code stays 0.
TEST(SvgaInfo, PrintsTheMovie) {
    auto r = RunArdel("svga info " + Fixture("movie.svga"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("version: 2.0\nview box: 300 x 400\nfps: 20\nframes: 3\n"));
    EXPECT_THAT(r.output, HasSubstr("images: 2\n  moon: png 2x5\n  star: png 4x3\n"));
    EXPECT_THAT(r.output, HasSubstr("sprites: 3\n  star: 3 frames\n  moon: 3 frames\n  missing: 1 frame (no such image)\n"));
    EXPECT_THAT(r.output, HasSubstr("audios: 1\n  bell: frames 1-2, start 50 ms, total 1000 ms\n"));
}

TEST(SvgaInfo, JsonForTools) {
    auto r = RunArdel("svga info --json " + Fixture("movie_bad_header.svga"));
    ASSERT_EQ(r.code, 0) << r.output;
    // The whole output is parsed, so a stray line around the JSON would throw and fail the test.
    auto info = nlohmann::json::parse(r.output);
    EXPECT_EQ(info["viewBox"]["width"], 300);
    EXPECT_EQ(info["fps"], 20);
    ASSERT_EQ(info["images"].size(), 2u);
    EXPECT_EQ(info["images"][1]["key"], "star");
    EXPECT_EQ(info["images"][1]["format"], "png");
    EXPECT_EQ(info["images"][1]["width"], 4);
    EXPECT_EQ(info["images"][1]["height"], 3);
    ASSERT_EQ(info["sprites"].size(), 3u);
    EXPECT_EQ(info["sprites"][2]["imageFound"], false);
    EXPECT_EQ(info["sprites"][0]["frames"], 3);
    EXPECT_EQ(info["audios"][0]["totalTime"], 1000);
}

struct BadInput {
    const char* args;
    const char* message;
};

// Adds nothing to its base; TEST_P needs a named class to hang the cases on.
class SvgaInfoBadInput : public ::testing::TestWithParam<BadInput> {};

// One "ardel: ..." line and exit 2.
TEST_P(SvgaInfoBadInput, OneErrorLine) {
    auto r = RunArdel("svga info " + std::string(GetParam().args));
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_THAT(r.output, ::testing::StartsWith("ardel: "));
    // Together with the prefix check, one newline in all means nothing else was printed, such as a
    // usage text.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_THAT(r.output, HasSubstr(GetParam().message));
}
// The paths are joined by literal concatenation, so ARDEL_BINARY_DIR has to be a string literal.
// The last two cases expect a complaint about the option's value, not about x.svga.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvgaInfoBadInput,
    ::testing::Values(BadInput{ARDEL_BINARY_DIR "/tests/media/fixtures/not_deflate.svga", "invalid DEFLATE"},
                      BadInput{ARDEL_BINARY_DIR "/tests/media/fixtures/not_movie.svga", "not a valid MovieEntity"},
                      BadInput{ARDEL_BINARY_DIR "/tests/media/fixtures/nothing_here.svga", "cannot open"},
                      BadInput{"--max-inflated-bytes 4096 " ARDEL_BINARY_DIR "/tests/media/fixtures/zeros_1mib.svga",
                               "more than 4096 bytes"},
                      BadInput{"--max-inflated-bytes lots x.svga", "must be a whole number"},
                      BadInput{"--max-inflated-bytes 0 x.svga", "between 1 and"}));

}  // namespace
