// --max-image-pixels and --max-audio-seconds of `ardel run` and `ardel lua`.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app/ardel_process.h"
#include "support/temp_dir.h"

namespace {

using ::testing::HasSubstr;
using ardel_test::RunArdel;

// Starts ardel as a child process with the two decode limits and reads back what a script sees or
// what the command prints. A good value must show up as a number in CS.Application, while a bad
// one must end the command with exit code 2 and a message naming the option.
TEST(DecodeLimitOptions, ReachTheScriptsLimits) {
    auto r = RunArdel(
        "lua --max-image-pixels 1000 --max-audio-seconds 2.5 "
        "-e 'print(CS.Application.maxImagePixels, CS.Application.maxAudioSeconds)'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output, "1000\t2.5\n");
    // The option's value is not taken for FILE, and the words after FILE stay the script's.
    ardel::testsupport::TempDir tmp{"limits"};
    // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
    // closed before ardel opens it.
    std::ofstream(tmp.path() / "show.lua") << "print(CS.Application.maxImagePixels, ...)\n";
    r = RunArdel("lua --max-image-pixels 1200 " + (tmp.path() / "show.lua").string() + " one");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output, "1200\tone\n");
}

// 18446744073709551617 is 2^64 + 1, which would wrap to a valid-looking 1 in 64 bits. nan needs
// its own message because a comparison with 0 is false for it.
TEST(DecodeLimitOptions, BadValuesAreUsageErrors) {
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"lua --max-image-pixels 0 -e ''", "--max-image-pixels must be 1 or more"},
        {"lua --max-image-pixels 1e3 -e ''", "--max-image-pixels must be a whole number, not '1e3'"},
        {"lua --max-image-pixels 18446744073709551617 -e ''", "--max-image-pixels must be a whole number"},
        {"lua --max-audio-seconds nan -e ''", "--max-audio-seconds must be a number of seconds, not 'nan'"},
        {"lua --max-audio-seconds -1 -e ''", "--max-audio-seconds must be more than 0"},
        {"run /nonexistent --max-image-pixels -5", "--max-image-pixels must be 1 or more"},
        {"run /nonexistent --max-audio-seconds 0", "--max-audio-seconds must be more than 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = RunArdel(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_THAT(r.output, HasSubstr(c.message));
    }
}

}  // namespace
