// `make demo` as a user runs it: scripts/run-demo starts the demo server on
// loopback and runs the demo in real time with its input script and
// --strict. A real-time run meets timings a bounded run never does (a
// callback due in the frame its object goes), so this run must pass too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(RunDemoScriptTest, TheDemoRunsInRealTimeAndWritesEverySnapshot) {
    ardel::testsupport::TempDir out{"run-demo"};
    const std::string cmd = "cd " + std::string(ARDEL_SOURCE_DIR) + " && scripts/run-demo " +
                            std::string(ARDEL_BINARY_DIR) + " " + out.path().string() + " 2>&1";
    std::string output;
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) output.append(buf.data(), n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_THAT(output, Not(HasSubstr("stopped at the first script error")));
    int snapshots = 0;
    for (const auto& entry : fs::directory_iterator(out.path())) {
        if (entry.path().extension() == ".png") {
            ++snapshots;
            EXPECT_GT(entry.file_size(), 1000u) << entry.path();
        }
    }
    EXPECT_EQ(snapshots, 10) << output;
    EXPECT_TRUE(fs::exists(out.path() / "demo-audio.wav"));
}

}  // namespace
