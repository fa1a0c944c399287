// The loop a game developer lives in, as a user meets it: ardel new writes a
// project that runs and checks clean; ardel check and ardel build find
// syntax errors and bad scenes before anything runs or is written; ardel run
// never runs a stale build, and --watch reloads while the game runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "app/ardel_process.h"
#include "engine/assets/image_codec.h"
#include "support/temp_dir.h"
#include "support/watched_process.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ardel_test::RunArdel;

// Plays out an edit session on a starter project in a temporary folder: the fixture creates it
// with ardel new, each test breaks or edits its files through Read and Write, and then runs check,
// build or run as child processes. Results are judged by exit code, by text in the output and, for
// the click, by pixels of two snapshots. The tests edit by searching the starter's own text, so
// they depend on the exact wording of its scene and script. The watch test is the one that talks
// to a process still running, and there each save waits for the output of the step before.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Creates missing parent folders first, since a stream opened in a folder that does not exist
// fails silently. The unnamed stream closes at the end of the statement, so an ardel started next
// reads the whole text.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Each test gets its own freshly generated project, so edits never carry over from one test to
// another.
class EditLoopTest : public ::testing::Test {
public:
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow. A failure here is recorded, but the test body still runs.
    EditLoopTest() {
        auto r = RunArdel("new " + game.string() + " --name starter");
        EXPECT_EQ(r.code, 0) << r.output;
    }
    // Only puts the argument string together; the caller hands it to RunArdel or Watched. The data
    // folder lies beside the project rather than in it.
    std::string Run(const std::string& args) {
        return "run " + game.string() + " --data " + (dir / "data").string() + " " + args;
    }
    // The order of these three matters: members are initialised as declared, dir is taken from tmp
    // and game from dir, and the constructor body already uses game.
    ardel::testsupport::TempDir tmp{"edit-loop"};
    fs::path dir = tmp.path();
    fs::path game = dir / "mygame";
};

TEST_F(EditLoopTest, NewProjectChecksCleanRunsAndReactsToTheClick) {
    EXPECT_THAT(Read(game / "app.json"), HasSubstr("\"name\": \"starter\""));
    // The starter's bootstrap is the demo's: the template users copy is one text.
    EXPECT_EQ(Read(game / "scripts/engine/LuaCSBridge.lua"),
              Read(fs::path(ARDEL_SOURCE_DIR) / "examples/demo/scripts/engine/LuaCSBridge.lua"));
    EXPECT_THAT(Read(game / ".luacheckrc"), HasSubstr("\"class\""));
    EXPECT_THAT(Read(game / ".luacheckrc"), HasSubstr("[\"Kiv\"]"));
    EXPECT_THAT(Read(game / "Resources/Config/README.md"), HasSubstr("hi.template.json"));

    auto check = RunArdel("check " + game.string());
    EXPECT_EQ(check.code, 0) << check.output;
    // The counts show that the files were really visited; a check that found nothing to look at
    // would also exit with 0.
    EXPECT_THAT(check.output, HasSubstr("no problems (2 scripts, 1 scene, 1 template checked)"));

    // The button is at the middle of the screen, 60 px below it (y up).
    Write(dir / "clicks.json", R"([{"frame": 5, "pointer": "down", "x": 640, "y": 300}, {"frame": 6, "pointer": "up"}])");
    const fs::path still = dir / "still.png", clicked = dir / "clicked.png";
    // The two runs differ only in the input script and the snapshot's name, so a difference
    // between the pictures comes from the click.
    auto plain = RunArdel(Run("--strict --frames 10 --snapshot 10:" + still.string()));
    ASSERT_EQ(plain.code, 0) << plain.output;
    auto r = RunArdel(Run("--strict --frames 10 --input " + (dir / "clicks.json").string() + " --snapshot 10:" +
                          clicked.string()));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("[Main]clicked 1 times"));

    auto a = ardel::engine::codec::DecodeImage(Read(still), 1 << 14);
    auto b = ardel::engine::codec::DecodeImage(Read(clicked), 1 << 14);
    // Both pictures must have decoded before the lambda below dereferences them.
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width, 1280);
    // Four bytes a pixel, rows from the top. For (560, 420) in a picture 1280 wide the offset is
    // (420 * 1280 + 560) * 4 = 2152640. The cast comes before the multiplication so that it is
    // done in size_t.
    const auto pixel = [](const auto& img, int x, int yFromTop) {
        const auto* p = img->rgba.data() + (static_cast<std::size_t>(yFromTop) * img->width + x) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The button: blue, below the middle.
    const auto blue = pixel(a, 560, 420);
    // Row 420 from the top is the row of the click: the input script counts y upwards, and 720 -
    // 300 = 420.
    EXPECT_GT(blue[2], 180);
    EXPECT_LT(blue[0], 100);
    // The message (white text on the dark background) changes with the click.
    int white = 0, differ = 0;
    // A 600 by 60 band centred on x 640 and row 300, which is 60 px above the middle. Each
    // comparison adds 0 or 1 to its counter, out of 36000 pixels.
    for (int y = 270; y < 330; ++y) {
        for (int x = 340; x < 940; ++x) {
            white += pixel(a, x, y)[0] > 200;
            differ += pixel(a, x, y) != pixel(b, x, y);
        }
    }
    EXPECT_GT(white, 200) << "no message text";
    EXPECT_GT(differ, 200) << "the click did not change the message";
}

TEST_F(EditLoopTest, NewRefusesAFolderThatHoldsSomething) {
    // The constructor has already filled this folder, so a second call must refuse it.
    auto again = RunArdel("new " + game.string());
    EXPECT_EQ(again.code, 2);
    EXPECT_THAT(again.output, HasSubstr("is not empty"));
    fs::create_directories(dir / "empty");
    // A folder that exists but is empty is accepted. With no --name given, the project takes the
    // folder's name.
    EXPECT_EQ(RunArdel("new " + (dir / "empty").string()).code, 0);
    EXPECT_THAT(Read(dir / "empty/app.json"), HasSubstr("\"name\": \"empty\""));
}

TEST_F(EditLoopTest, CheckNamesEachProblemOnOneLine) {
    // make is stored and called later, once a fresh project is in place, so its edits start from
    // the starter's text. says is a std::string because most of the expected messages contain the
    // temporary path.
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string says;
    } cases[] = {
        {"syntax error", [&] { Write(game / "scripts/game/Bad.lua", "local x = = 1\n"); },
         (game / "scripts/game/Bad.lua").string() + ":1: unexpected symbol near '='"},
        {"CS name the surface lacks",
         [&] { Write(game / "scripts/game/Typo.lua", "-- CS.Not.Checked\nlocal s = 'CS.Nor'\nreturn CS.Kiv.Lgo\n"); },
         (game / "scripts/game/Typo.lua").string() + ":3: CS.Kiv.Lgo is not a name of the bound classes"},
        {"unknown component class",
         [&] {
             // The 14 covers the 12 letters of CanvasScaler and its two quotes. If the starter no
             // longer held the text, find would give npos and replace would throw
             // std::out_of_range, so the case cannot pass without its edit.
             auto scene = Read(game / "Scenes/Main.json");
             scene.replace(scene.find("\"CanvasScaler\""), 14, "\"CanvasScalar\"");
             Write(game / "Scenes/Main.json", scene);
         },
         (game / "Scenes/Main.json").string() + ": object 'Canvas': unknown component class 'CanvasScalar'"},
        {"script component naming no script",
         [&] {
             // game.Main and game.Mian are both 9 characters; the name stays well formed and only
             // the script behind it is absent.
             auto scene = Read(game / "Scenes/Main.json");
             scene.replace(scene.find("game.Main"), 9, "game.Mian");
             Write(game / "Scenes/Main.json", scene);
         },
         (game / "Scenes/Main.json").string() + ": object 'Canvas': no script 'game.Mian' (no scripts/game/Mian.lua)"},
        {"first scene missing", [&] { Write(game / "app.json", R"({"firstScene": "Intro"})"); },
         "\"firstScene\" names 'Intro', but"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // ardel new refuses a folder that holds something, and the previous case's fault must be
        // gone before the next one is planted.
        fs::remove_all(game);
        ASSERT_EQ(RunArdel("new " + game.string()).code, 0);
        c.make();
        auto r = RunArdel("check " + game.string());
        // Exit code 1 means that the check ran and found problems; a refused build exits with 2
        // instead.
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.says));
        // The count also rules out false reports. In the case of the misspelt CS name, the names
        // in the Lua comment and in the string would raise it to 3 if they were taken for code.
        EXPECT_THAT(r.output, HasSubstr("ardel: 1 problem in " + game.string()));
    }
}

// Uses no fixture, because neither content comes from ardel new.
TEST(CheckCleanTest, TheDemoAndAContentWithoutScriptsCheckClean) {
    // Every CS name the demo's scripts use is bound, every scene and template builds.
    auto demo = RunArdel("check " + std::string(ARDEL_SOURCE_DIR) + "/examples/demo");
    EXPECT_EQ(demo.code, 0) << demo.output;
    EXPECT_THAT(demo.output, HasSubstr("no problems ("));
    ardel::testsupport::TempDir tmp{"check"};
    Write(tmp.path() / "app.json", R"({"firstScene": "Main"})");
    // One scene with a single object and no scripts folder at all; the absence of scripts must
    // count as 0 and not as a problem.
    Write(tmp.path() / "Scenes/Main.json", R"({"objects": [{"name": "Ui", "components": [{"type": "Canvas"}]}]})");
    auto bare = RunArdel("check " + tmp.path().string());
    EXPECT_EQ(bare.code, 0) << bare.output;
    EXPECT_THAT(bare.output, HasSubstr("no problems (0 scripts, 1 scene, 0 templates checked)"));
}

TEST_F(EditLoopTest, CheckFindsEachObjectsMistakeInOneTree) {
    auto scene = Read(game / "Scenes/Main.json");
    // The two faults sit in different objects of one scene. Both must be reported, so the check
    // has to go on after the first one.
    scene.replace(scene.find("\"fontSize\": 40"), 14, "\"fontSiz\": 40");
    scene.replace(scene.find("\"#3d6fd6\""), 9, "\"blue\"");
    Write(game / "Scenes/Main.json", scene);
    auto r = RunArdel("check " + game.string());
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.output, HasSubstr("object 'Canvas/Message': unknown field 'fontSiz' of component 'Text'"));
    EXPECT_THAT(r.output, HasSubstr("object 'Canvas/Button': field 'color' of component 'Image'"));
    EXPECT_THAT(r.output, HasSubstr("ardel: 2 problems in"));
}

TEST_F(EditLoopTest, BuildRefusesAScriptThatDoesNotCompileAndWritesNothing) {
    Write(game / "scripts/game/Bad.lua", "function f(\n");
    auto r = RunArdel("build " + game.string());
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_THAT(r.output, HasSubstr((game / "scripts/game/Bad.lua").string() + ":2: "));
    EXPECT_THAT(r.output, HasSubstr("ardel: 1 script does not compile (nothing written)"));
    // The project's intact scripts must not have been written either: one bad script holds back
    // the whole build.
    EXPECT_FALSE(fs::exists(game / "Resources/LuaScripts")) << "a part of the build was written";
    // ardel run builds first, so it stops the same way instead of running an old build.
    auto run = RunArdel(Run("--frames 2"));
    EXPECT_EQ(run.code, 2) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Bad.lua:2: "));
}

TEST_F(EditLoopTest, RunBuildsWhatIsStaleUnlessToldNot) {
    // A new project has no build yet, so this run has to write both of its scripts.
    auto first = RunArdel(Run("--frames 3"));
    ASSERT_EQ(first.code, 0) << first.output;
    EXPECT_THAT(first.output, HasSubstr("ardel: built what was older than its sources (scripts 2 written"));
    auto again = RunArdel(Run("--frames 3"));
    EXPECT_THAT(again.output, Not(HasSubstr("built what was older"))) << "an up-to-date build is built again";

    // An edit a second later (file times of one second apart on any file system).
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    auto script = Read(game / "scripts/game/Main.lua");
    script.replace(script.find("Hello! Press the button."), 24, "Edited");
    // The log call becomes the first statement of Start, so its line appears in the output only if
    // the edited source was built and run.
    script.replace(script.find("function Main:Start()"), 21, "function Main:Start()\n    Log.Info(\"edited\", \"Main\")");
    Write(game / "scripts/game/Main.lua", script);
    // Runs with the edit in place but unbuilt. The missing log line shows that the old build was
    // used.
    auto old = RunArdel(Run("--frames 3 --no-build"));
    EXPECT_EQ(old.code, 0) << old.output;
    EXPECT_THAT(old.output, Not(HasSubstr("[Main]edited")));
    // An encrypted script of no source, put there by hand, is not the run's to remove.
    fs::copy_file(game / "Resources/LuaScripts/game/Main.lua.bytes", game / "Resources/LuaScripts/game/Extra.lua.bytes");
    auto fresh = RunArdel(Run("--frames 3"));
    EXPECT_EQ(fresh.code, 0) << fresh.output;
    EXPECT_TRUE(fs::exists(game / "Resources/LuaScripts/game/Extra.lua.bytes"));
    // Just the edited script is rebuilt; the other one is still newer than its source.
    EXPECT_THAT(fresh.output, HasSubstr("scripts 1 written"));
    EXPECT_THAT(fresh.output, HasSubstr("[Main]edited"));
}

TEST_F(EditLoopTest, ABootstrapLoadErrorIsPassedOn) {
    // A script that fails while it loads: its own error, not "no script class".
    auto scene = Read(game / "Scenes/Main.json");
    scene.replace(scene.find("game.Main"), 9, "game.Boom");
    Write(game / "Scenes/Main.json", scene);
    Write(game / "scripts/game/Boom.lua", "local t = nil\nreturn t.field\n");
    auto r = RunArdel(Run("--frames 2"));
    EXPECT_THAT(r.output, HasSubstr("game.Boom:2: attempt to index local 't'"));
    EXPECT_THAT(r.output, Not(HasSubstr("no script class")));
}

// A running `ardel run --watch`, read as it goes.
struct Watched : ardel::testsupport::WatchedProcess {
    // exec makes the shell replace itself with ardel, so the process being watched is ardel and
    // not a shell around it.
    explicit Watched(const std::string& args) : WatchedProcess("exec " + ardel_test::ArdelPath() + " " + args) {}
};

TEST_F(EditLoopTest, WatchReloadsAfterASaveAndKeepsTheGameOnASyntaxError) {
    // Building beforehand leaves nothing stale when the watch starts.
    ASSERT_EQ(RunArdel("build " + game.string()).code, 0);
    const fs::path main = game / "scripts/game/Main.lua";
    const std::string original = Read(main);
    // Starts from the original text each time rather than from the file, so log lines of earlier
    // versions do not pile up.
    const auto version = [&](const std::string& v) {
        std::string s = original;
        s.replace(s.find("function Main:Start()"), 21, "function Main:Start()\n    Log.Info(\"" + v + "\", \"Main\")");
        return s;
    };
    Watched run(Run("--watch --timeout 60"));
    // Waiting for the game to run keeps the first save from falling into the start-up, where it
    // would be loaded without a reload.
    ASSERT_TRUE(run.WaitFor("running 'starter'", 20)) << run.output();
    Write(main, version("version one"));
    ASSERT_TRUE(run.WaitFor("[Main]version one", 20)) << run.output();

    // The new log line is valid, but the last line breaks the whole script. If any of it were
    // loaded, version two would show up in the output, which is checked at the end.
    Write(main, version("version two") + "\nlocal broken = = 1\n");
    ASSERT_TRUE(run.WaitFor("not reloaded after the change to scripts/game/Main.lua", 20)) << run.output();
    EXPECT_THAT(run.output(), HasSubstr(main.string() + ":"));
    // Reported once: nothing more while the file stays as it is.
    EXPECT_FALSE(run.WaitFor("not reloaded", 0.5)) << run.output();

    // A reload after the failed one shows that the watch goes on and that the game was still
    // alive.
    Write(main, version("version three"));
    ASSERT_TRUE(run.WaitFor("[Main]version three", 20)) << run.output();
    EXPECT_THAT(run.output(), Not(HasSubstr("version two")));
}

}  // namespace
