// `ardel run --input FILE.json --screen WxH`: accepted values run, bad ones
// are one clear line and exit code 2.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/ardel_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ardel_test::RunArdel;

class RunInputTest : public ::testing::Test {
public:
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // RunArdel starts a process that reads it.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    std::string Demo() const { return std::string(ARDEL_SOURCE_DIR) + "/examples/demo --frames 3 --data " + (dir / "data").string(); }
    // Must stay declared above `dir`: members initialise in declaration order, and `dir` is built
    // from `tmp.path()`.
    ardel::testsupport::TempDir tmp{"run-input"};
    fs::path dir = tmp.path();
};

TEST_F(RunInputTest, AGoodScriptAndScreenRun) {
    // Mixes both ways to place an event. At 1/60 s a step, three frames cover 0.05 s, so the key
    // at 0.02 s falls inside the run.
    Write("in.json", R"([{"frame": 1, "pointer": "down", "x": 10, "y": 20}, {"frame": 2, "pointer": "up"},
                         {"time": 0.02, "key": "down", "code": "Space"}])");
    auto r = RunArdel("run " + Demo() + " --strict --input " + (dir / "in.json").string() + " --screen 640x480");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("ran 3 frames"));
}

TEST_F(RunInputTest, BadValuesAreOneLineAndExitTwo) {
    // The first event is valid on purpose: the bad key code sits in the second, which the message
    // must call event 1, counting from zero.
    Write("bad.json", R"([{"frame": 1, "key": "down", "code": "A"}, {"frame": 2, "key": "down", "code": "Nope"}])");
    Write("broken.json", "[{");
    // 1e400 is well-formed JSON but beyond the range of a double (about 1.8e308), so it must be
    // reported apart from the malformed file.
    Write("huge.json", R"([{"frame": 1e400, "key": "down", "code": "A"}])");
    struct Case {
        std::string args;
        std::string expected;
    };
    // A value of the wrong shape and a size out of range get different messages: 12x has no
    // height, while 0x720 parses and then fails the 1..16384 limit.
    const Case cases[] = {
        {"--screen 1280", "--screen must be WIDTHxHEIGHT in pixels, such as 1280x720, not '1280'"},
        {"--screen 12x", "not '12x'"},
        {"--screen -5x10", "not '-5x10'"},
        {"--screen 0x720", "--screen 0x720 is outside 1x1..16384x16384"},
        {"--screen 20000x10", "is outside"},
        {"--input " + (dir / "none.json").string(), "--input " + (dir / "none.json").string() + ": no such file"},
        {"--input " + (dir / "bad.json").string(), "bad.json: event 1: \"code\" \"Nope\" is not a key code"},
        {"--input " + (dir / "broken.json").string(), "broken.json: malformed JSON"},
        {"--input " + (dir / "huge.json").string(), "ardel: --input " + (dir / "huge.json").string() + ": unreadable JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = RunArdel("run " + Demo() + " " + c.args);
        EXPECT_EQ(r.code, 2) << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.expected));
        // The substring check would still pass with extra output around the message; one newline
        // in total proves it stands alone.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
}

}  // namespace
