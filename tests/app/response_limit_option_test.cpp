// --max-response-bytes of `ardel run` and `ardel lua`: the HTTP response
// body limit scripts see as CS.Application.maxResponseBytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app/ardel_process.h"
#include "support/temp_dir.h"

namespace {

using ::testing::HasSubstr;
using ardel_test::RunArdel;

// Runs ardel lua with and without the response limit and compares the printed value exactly, then
// gives bad values to lua and run and expects exit code 2. The default of 268435456 is 256 * 1024
// * 1024.
TEST(ResponseLimitOption, ReachesTheScriptsAndLeavesTheScriptsWords) {
    auto r = RunArdel("lua -e 'print(CS.Application.maxResponseBytes)'");
    EXPECT_EQ(r.output, "268435456\n") << "the default, 256 MiB";
    r = RunArdel("lua --max-response-bytes 1000 -e 'print(CS.Application.maxResponseBytes)'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output, "1000\n");
    ardel::testsupport::TempDir tmp{"response-limit"};
    std::ofstream(tmp.path() / "show.lua") << "print(CS.Application.maxResponseBytes, ...)\n";
    // 4096 must be consumed as the option's value, so that show.lua is taken as the file and one
    // arrives in the script's varargs.
    r = RunArdel("lua --max-response-bytes 4096 " + (tmp.path() / "show.lua").string() + " one");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output, "4096\tone\n");
}

// 1MB must fail as a whole: reading just its leading digits would set a limit of 1 byte. -5 is a
// whole number, so it gets the range message instead.
TEST(ResponseLimitOption, BadValuesAreUsageErrors) {
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"lua --max-response-bytes 0 -e ''", "--max-response-bytes must be 1 or more"},
        {"lua --max-response-bytes 1MB -e ''", "--max-response-bytes must be a whole number, not '1MB'"},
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
