// ardel run --snapshot and CS.ScreenCapture: the frame's image as a PNG file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ardel_process.h"
#include "engine/assets/image_codec.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ardel_test::RunArdel;

class SnapshotTest : public ::testing::Test {
public:
    SnapshotTest() {
        // A canvas and nothing drawable on it: the core registers no drawing widget a scene can name.
        fs::create_directories(dir / "game/Scenes");
        std::ofstream(dir / "game/app.json") << R"({"name": "game", "firstScene": "Main"})";
        std::ofstream(dir / "game/Scenes/Main.json")
            << R"({"objects": [{"name": "Ui", "components": [{"type": "RectNode"}, {"type": "Canvas"}]}]})";
    }
    // Only builds the argument string and starts nothing; the caller passes it to RunArdel or puts
    // it in its own shell command.
    std::string Run(const std::string& args) {
        return "run " + (dir / "game").string() + " --data " + (dir / "data").string() + " " + args;
    }
    // Every pixel of the PNG, or a failure.
    void ExpectImage(const fs::path& file, int w, int h, std::array<std::uint8_t, 4> every) {
        std::ifstream in(file, std::ios::binary);
        // An ASSERT here leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(in) << file;
        std::stringstream ss;
        ss << in.rdbuf();
        auto img = ardel::engine::codec::DecodeImage(ss.str(), 1 << 14);
        ASSERT_TRUE(img) << file;
        EXPECT_EQ(img->width, w);
        EXPECT_EQ(img->height, h);
        // Mismatches are counted, not asserted one by one: a wrong 1280x720 image gives one
        // failure instead of up to 921,600.
        std::size_t other = 0;
        // Four bytes a pixel, so `i` is the offset of a pixel's red byte and the comparison covers
        // i to i + 3.
        for (std::size_t i = 0; i < img->rgba.size(); i += 4) {
            other += !std::equal(every.begin(), every.end(), img->rgba.begin() + static_cast<long>(i));
        }
        EXPECT_EQ(other, 0u) << "pixels not of the expected colour";
    }
    // Declared before `dir`, which is initialised from it. Both are ready when the constructor
    // body writes the game folder.
    ardel::testsupport::TempDir tmp{"snapshot"};
    fs::path dir = tmp.path();
};

TEST_F(SnapshotTest, RunWritesEachRequestedFrame) {
    // Frame 3 is asked for twice under different names, so a repeated frame must yield both files
    // and not replace the earlier request.
    auto r = RunArdel(Run("--frames 3 --dump-tree 2 --snapshot 2:" + (dir / "two.png").string() + " --snapshot 3:" +
                          (dir / "three.png").string() + " --snapshot 3:" + (dir / "again.png").string()));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("-- scene tree after frame 2"));
    EXPECT_THAT(r.output, HasSubstr("snapshot of frame 3 written to " + (dir / "again.png").string()));
    for (const char* name : {"two.png", "three.png", "again.png"}) {
        SCOPED_TRACE(name);
        // With nothing drawn, each pixel is opaque black, and with no --screen given the size is
        // 1280x720.
        ExpectImage(dir / name, 1280, 720, {0, 0, 0, 255});
    }
}

TEST_F(SnapshotTest, BadFormsAreUsageErrors) {
    // Frames count from 1 in whole numbers and a path must follow the colon, so 0, -1, 1.5 and an
    // empty path are all refused.
    const char* forms[] = {"3", "x:a.png", "-1:a.png", "0:a.png", "2:", "1.5:a.png"};
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        auto r = RunArdel(Run("--frames 3 --snapshot '" + std::string(form) + "'"));
        EXPECT_EQ(r.code, 2) << r.output;
        EXPECT_THAT(r.output, HasSubstr("--snapshot"));
    }
}

TEST_F(SnapshotTest, MissingFramesAndUnwritableFilesFailTheRun) {
    auto late = RunArdel(Run("--frames 2 --snapshot 5:" + (dir / "late.png").string()));
    // Exit code 1 marks a run that started and then failed; malformed options give 2.
    EXPECT_EQ(late.code, 1) << late.output;
    EXPECT_THAT(late.output, HasSubstr("the run ended after frame 2; no snapshot of frame 5"));
    EXPECT_FALSE(fs::exists(dir / "late.png"));

    auto bad = RunArdel(Run("--frames 2 --snapshot 1:" + (dir / "no/such/dir/x.png").string()));
    EXPECT_EQ(bad.code, 1) << bad.output;
    EXPECT_THAT(bad.output, HasSubstr("snapshot of frame 1: cannot write"));
}

// A full disk (writes past 1 KB fail; the PNG of an empty 1280x720 frame
// is larger) fails the snapshot, and no short PNG is left under its name.
TEST_F(SnapshotTest, AFullDiskLeavesNoShortSnapshot) {
    // A directory of its own, so the emptiness check at the end sees only what the snapshot left,
    // not the game and data folders.
    const auto file = dir / "shots/full.png";
    fs::create_directories(file.parent_path());
    // Going past the file size limit raises SIGXFSZ, which would kill the process. Ignoring it in
    // the shell is inherited by ardel, so the write returns an error that ardel can report. The
    // limit of 2 counts 512-byte blocks, 1024 bytes in all, and applies to regular files, not to
    // the pipe carrying the output.
    const std::string cmd = "trap '' XFSZ; ulimit -f 2; " + ardel_test::ArdelPath() + " " +
                            Run("--frames 2 --snapshot 1:" + file.string()) + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[4096];
    // Reads to end of file before pclose, so the child never blocks on a full pipe while the test
    // waits for it.
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
    const int status = pclose(pipe);
    // WEXITSTATUS means something only after a normal exit, so death by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    EXPECT_THAT(output, HasSubstr("snapshot of frame 1: cannot write " + file.string()));
    EXPECT_TRUE(fs::is_empty(file.parent_path())) << "neither a short PNG nor its temporary";
}

TEST_F(SnapshotTest, ScriptsCaptureTheScreen) {
    const std::string file = (dir / "lua.png").string();
    // The shell's single quotes hold the whole Lua chunk, whose own strings use double quotes. The
    // colour is set before Capture, which fills the empty frame with it; the print shows that blue
    // reads back as 1.
    auto r = RunArdel("lua -e 'CS.ScreenCapture.clearColor = CS.Color(0, 0.5, 1, 1); CS.ScreenCapture.Capture(\"" + file +
                      "\"); print(CS.ScreenCapture.clearColor.b)'");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("1\n"));
    // Channels scale to 0..255 and round: 0.5 * 255 = 127.5 becomes 128.
    ExpectImage(file, 1280, 720, {0, 128, 255, 255});

    auto bad = RunArdel("lua -e 'CS.ScreenCapture.Capture(\"" + (dir / "no/dir/x.png").string() + "\")'");
    // A failed Capture is a script error that ends the process with code 1.
    EXPECT_EQ(bad.code, 1) << bad.output;
    EXPECT_THAT(bad.output, HasSubstr("ScreenCapture.Capture: cannot write"));
}

}  // namespace
