// The limit options of `ardel run` and `ardel lua` (--max-image-pixels,
// --max-audio-seconds, --max-response-bytes): each reaches the scripts as
// its CS.Application value, none takes the script's own words, and a bad
// value is a usage error naming the option.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app/ardel_process.h"
#include "support/temp_dir.h"

namespace {

using ::testing::HasSubstr;
using ardel_test::RunArdel;

TEST(LimitOptions, ReachTheScripts) {
    const struct {
        const char* options;
        const char* expression;
        const char* printed;
    } cases[] = {
        {"", "CS.Application.maxResponseBytes", "268435456"},  // the default, 256 MiB
        {"--max-response-bytes 1000", "CS.Application.maxResponseBytes", "1000"},
        {"--max-image-pixels 1000 --max-audio-seconds 2.5", "CS.Application.maxImagePixels, CS.Application.maxAudioSeconds",
         "1000\t2.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        auto r = RunArdel(std::string("lua ") + c.options + " -e 'print(" + c.expression + ")'");
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_EQ(r.output, std::string(c.printed) + "\n");
    }
    // The option's value is not taken for FILE, and the words after FILE stay the script's.
    ardel::testsupport::TempDir tmp{"limits"};
    std::ofstream(tmp.path() / "show.lua") << "print(CS.Application.maxImagePixels, CS.Application.maxResponseBytes, ...)\n";
    auto r = RunArdel("lua --max-image-pixels 1200 --max-response-bytes 4096 " + (tmp.path() / "show.lua").string() +
                      " one");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output, "1200\t4096\tone\n");
}

TEST(LimitOptions, BadValuesAreUsageErrors) {
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"lua --max-image-pixels 0 -e ''", "--max-image-pixels must be 1 or more"},
        {"lua --max-image-pixels 1e3 -e ''", "--max-image-pixels must be a whole number, not '1e3'"},
        {"lua --max-image-pixels 18446744073709551617 -e ''", "--max-image-pixels must be a whole number"},
        {"lua --max-audio-seconds nan -e ''", "--max-audio-seconds must be a number of seconds, not 'nan'"},
        {"lua --max-audio-seconds -1 -e ''", "--max-audio-seconds must be more than 0"},
        {"lua --max-response-bytes 0 -e ''", "--max-response-bytes must be 1 or more"},
        {"lua --max-response-bytes 1MB -e ''", "--max-response-bytes must be a whole number, not '1MB'"},
        {"run /nonexistent --max-image-pixels -5", "--max-image-pixels must be 1 or more"},
        {"run /nonexistent --max-audio-seconds 0", "--max-audio-seconds must be more than 0"},
        {"run /nonexistent --max-response-bytes -5", "--max-response-bytes must be 1 or more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = RunArdel(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_THAT(r.output, HasSubstr(c.message));
    }
}

}  // namespace
