// The ardel command line as users meet it: errors, --strict, time-outs,
// script arguments and standard input, the prompt, ardel build, and the
// refusal to encrypt twice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <regex>
#include <sstream>

#include "app/ardel_process.h"
#include "support/child.h"
#include "support/temp_dir.h"

namespace {

// For a text inside single quotes of sh -c '...'.
std::string ShellQuoted(const std::string& text) {
    std::string out;
    for (char ch : text) {
        // A single quote cannot be escaped inside single quotes, so it becomes four characters:
        // close the quoting, an escaped quote, open it again. The text it's turns into it'\''s.
        if (ch == '\'') out += "'\\''";
        else out += ch;
    }
    return out;
}

namespace fs = std::filesystem;
using ardel_test::RunArdel;
using ::testing::HasSubstr;
using ::testing::Not;

// Fixture for the command line tests. Google Test builds a new instance for each test, so files
// written through Write and MakeContent sit under that test's own folder, and tests name them by
// paths relative to dir.
class CliTest : public ::testing::Test {
public:
    // Creates the parent folders first and replaces a file that is already there, which the tests
    // use to change a source between two runs. Binary mode keeps the bytes as given, which matters
    // for keys, scripts and byte comparisons.
    void Write(const fs::path& rel, const std::string& text) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << text;
    }
    // Returns the whole file byte for byte, so encrypted files can be compared. A missing file
    // yields an empty string rather than an error, so check existence separately where that
    // difference matters.
    std::string Read(const fs::path& rel) {
        std::ifstream in(dir / rel, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // A content folder "game" with the demo's bootstrap and key, one scene
    // whose object carries the given script classes, and extra scripts.
    void MakeContent(const std::vector<std::string>& classes, const std::map<std::string, std::string>& scripts,
                     bool bootstrap = true) {
        const fs::path demo = fs::path(ARDEL_SOURCE_DIR) / "examples/demo";
        Write("game/app.json", R"({"name": "game", "firstScene": "Main"})");
        fs::create_directories(dir / "game/Resources/Config");
        // copy_file without options throws when the target exists. MakeContent can therefore run
        // only while dir/game holds no earlier copy; a test that calls it in a loop must remove
        // the folder first.
        fs::copy_file(demo / "Resources/Config/hi.template.json", dir / "game/Resources/Config/hi.template.json");
        // Without the bootstrap the content still builds; it is the run that then reports
        // engine.LuaCSBridge as not found.
        if (bootstrap) {
            fs::create_directories(dir / "game/scripts/engine");
            fs::copy_file(demo / "scripts/engine/LuaCSBridge.lua", dir / "game/scripts/engine/LuaCSBridge.lua");
        }
        std::string components;
        // Joins the component objects with a comma before each one but the first, so the JSON has
        // no trailing comma. Two classes give {...}, {...}; no classes leave the components array
        // as [].
        for (const auto& c : classes) {
            if (!components.empty()) components += ", ";
            components += R"({"type": "LuaComponent", "fields": {"luaScriptName": ")" + c + R"("}})";
        }
        // The scene has two objects: a bare one named Ardel, and Thing, which carries the script
        // components. Tests that print the owner's name expect Thing.
        Write("game/Scenes/Main.json", R"({"objects": [{"name": "Ardel"}, {"name": "Thing", "components": [)" +
                                           components + "]}]}");
        for (const auto& [name, text] : scripts) Write("game/scripts/" + name, text);
        // Needed when there are neither scripts nor a bootstrap: no earlier step has then created
        // the scripts folder. Otherwise this call finds the folder there and does nothing.
        fs::create_directories(dir / "game/scripts");
        // Building here means that a test's own later build finds these scripts up to date. The
        // ASSERT needs a void function and leaves only this helper, so the calling test goes on
        // after a failed build, with the failure recorded.
        auto built = RunArdel("build " + (dir / "game").string());
        ASSERT_EQ(built.code, 0) << built.output;
    }
    // Must stay declared before dir: members are initialised in declaration order, and dir takes
    // its value from tmp.path().
    ardel::testsupport::TempDir tmp{"cli"};
    fs::path dir = tmp.path();
};

TEST_F(CliTest, CommandLineErrorsAreOnePlainLine) {
    // One command line with its exit code and a text the output must contain. In this table 2
    // stands for a command line or input that is refused, and 1 for a command that was accepted
    // but failed at its work.
    struct Case {
        const char* name;
        std::string args;
        int code;
        std::string expected;
    };
    Write("a.lua", "print(1)");
    Write("empty.zip", "");
    // 18446744073709551617 is 2^64 + 1: a parser that wrapped around would take it for 1 and run
    // one frame, so the case shows that overflow is refused. Most expected texts end in a newline
    // to pin the end of the message; the zip failure's does not, so more text may follow the path.
    const Case cases[] = {
        {"frames beyond 64 bits", "run . --frames 18446744073709551617", 2,
         "ardel: --frames must be a whole number, not '18446744073709551617'\n"},
        {"frame time not a number", "run . --fixed-frame-time nan", 2,
         "ardel: --fixed-frame-time must be a number of seconds, not 'nan'\n"},
        {"empty archive", "unzip " + (dir / "empty.zip").string() + " " + (dir / "out").string(), 2,
         "ardel: " + (dir / "empty.zip").string() + " is empty, not a zip archive\n"},
        {"unknown command", "bogus", 2, "ardel: unknown command 'bogus' (ardel --help lists the commands)\n"},
        {"no command", "", 2, "ardel: give a command (ardel --help lists them)\n"},
        {"missing argument", "run", 2, "ardel: CONTENT is required\n"},
        {"unknown option", "run . --nope", 2, "ardel: the following argument was not expected: --nope\n"},
        {"negative frames", "run . --frames -1", 2, "ardel: --frames must be 0 or more\n"},
        {"frames not a number", "lua --frames 2x -e 1", 2, "ardel: --frames must be a whole number, not '2x'\n"},
        {"zero time-out", "run . --timeout 0", 2, "ardel: --timeout must be more than 0\n"},
        {"watch a bounded run", "run . --watch --frames 3", 2, "ardel: --watch runs in real time: it excludes --frames\n"},
        {"time-out without frames", "lua --timeout 1 -e 1", 2, "ardel: --timeout needs --realtime or --frames\n"},
        {"realtime and frames", "lua --realtime --frames 3 -e 1", 2,
         "ardel: --realtime and --frames exclude each other\n"},
        {"file and code", "lua -e 1 " + (dir / "a.lua").string(), 2, "ardel: give a Lua FILE or -e CODE, not both\n"},
        {"missing content", "build " + (dir / "nowhere").string(), 2,
         "ardel: content folder '" + (dir / "nowhere").string() + "' does not exist\n"},
        {"zip failure", "zip " + (dir / "no/such/dir/out.zip").string() + " " + (dir / "a.lua").string(), 1,
         "ardel: cannot create '" + (dir / "no/such/dir/out.zip").string() + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = RunArdel(c.args);
        EXPECT_EQ(r.code, c.code) << r.output;
        // The two checks work together: the message must be in the output, and the output must
        // begin with the program's prefix, so no other text may come before the error.
        EXPECT_THAT(r.output, HasSubstr(c.expected));
        EXPECT_TRUE(r.output.starts_with("ardel: ")) << r.output;
    }
    auto version = RunArdel("--version");
    EXPECT_EQ(version.code, 0);
    // regex_match has to cover the whole output, so a second line or a missing newline after the
    // version fails the test.
    EXPECT_TRUE(std::regex_match(version.output, std::regex("ardel [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.output;
    auto help = RunArdel("--help");
    for (const char* command : {"run", "lua", "build", "encrypt", "bundle", "zip"}) {
        // The two spaces are the indentation of the command list, so a command's name inside
        // ordinary help text after a single space does not count.
        EXPECT_THAT(help.output, HasSubstr(std::string("  ") + command)) << command;
    }
    for (const char* option : {"--strict", "--timeout", "--realtime"}) {
        EXPECT_THAT(RunArdel("lua --help").output, HasSubstr(option));
    }
}

TEST_F(CliTest, StrictEndsTheRunAtTheFirstScriptErrorAndEachErrorPrintsOnce) {
    // The error text is counted in the strict run's output, so it has to be specific enough to
    // occur once. For script errors it includes the script name and line.
    struct Case {
        const char* name;
        std::vector<std::string> classes;
        std::map<std::string, std::string> scripts;
        bool bootstrap;
        std::string error;
    };
    // The line numbers come from the script texts: in t/Bad.lua the error call stands on the
    // second line, in t/Late.lua on the third, inside the callback that Start registers. Adding a
    // line to a script shifts the number expected here.
    const Case cases[] = {
        {"missing bootstrap", {"t.Fine"}, {}, false, "script 'engine.LuaCSBridge' not found"},
        {"unknown script class", {"t.Nope"}, {}, true, "no script class 't.Nope'"},
        {"error in Update",
         {"t.Bad"},
         {{"t/Bad.lua", "local Bad = class('t.Bad')\nfunction Bad:Update() error('boom in update') end\nreturn Bad\n"}},
         true,
         "t.Bad:2: boom in update"},
        {"error in a callback",
         {"t.Late"},
         {{"t/Late.lua", "local Late = class('t.Late')\nfunction Late:Start()\n"
                         "  self.compObj:YieldAndCallback(0.05, function() error('late failure') end)\nend\n"
                         "return Late\n"}},
         true,
         "t.Late:3: late failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // MakeContent copies files without overwriting, so the previous case's folder has to go
        // first. Removing it also keeps one case's scripts and built outputs out of the next.
        fs::remove_all(dir / "game");
        MakeContent(c.classes, c.scripts, c.bootstrap);
        const std::string run = "run " + (dir / "game").string() + " --data " + (dir / "data").string();
        // The same content must exit with 0 without --strict, which shows that the option makes
        // the difference. The strict run gets 30 frames so that the callback case has time to
        // reach its 0.05 s wait.
        auto lenient = RunArdel(run + " --frames 2");
        EXPECT_EQ(lenient.code, 0) << lenient.output;
        auto strict = RunArdel(run + " --frames 30 --strict");
        EXPECT_EQ(strict.code, 1) << strict.output;
        EXPECT_THAT(strict.output, HasSubstr("ardel: stopped at the first script error (--strict)"));
        // The error once: no second copy of the message in front of the traceback.
        std::size_t count = 0;
        // Each search starts one character after the last hit, so the loop ends when nothing more
        // is found and the count is exact even for repeated text.
        for (auto at = strict.output.find(c.error); at != std::string::npos; at = strict.output.find(c.error, at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << strict.output;
        EXPECT_THAT(strict.output, Not(HasSubstr("ran 30 frames")));
    }
    // ardel lua --strict: an error in a frame after the chunk ends the run too.
    auto lua = RunArdel(
        "lua --strict --frames 10 -e 'local c = CS.SceneObject(\"a\"):AddComponent(\"LuaComponent\"); "
        "c:YieldAndCallback(nil, function() error(\"in a frame\") end)'");
    // The chunk itself succeeds and only registers a callback; the failure comes from a later
    // frame, so the exit code 1 shows that --strict watches the frames too.
    EXPECT_EQ(lua.code, 1) << lua.output;
    EXPECT_THAT(lua.output, HasSubstr("ardel: stopped at the first script error (--strict)"));
}

// The counts of "the same error N more times" lines in a run's output.
std::uint64_t CountedRepeats(const std::string& output, std::size_t* lines = nullptr) {
    // The optional s accepts both "1 more time" and "N more times". Each match adds its number to
    // the sum and one to the line count: lines reporting 60 and 59 give a sum of 119 and a count
    // of 2.
    static const std::regex kCount("the same error ([0-9]+) more times?: ");
    std::uint64_t sum = 0;
    std::size_t n = 0;
    for (std::sregex_iterator it(output.begin(), output.end(), kCount), end; it != end; ++it) {
        sum += std::stoull((*it)[1]);
        ++n;
    }
    // The number of matching lines is an optional second result; callers that need only the sum
    // pass nothing and the pointer stays null.
    if (lines) *lines = n;
    return sum;
}

// Counts matches that may overlap, since the search moves on by one character: "aa" occurs twice
// in "aaa". The texts searched for here cannot overlap themselves, so for them it is the plain
// count.
std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(CliTest, AnErrorEveryFrameIsPrintedOnceAndItsRepeatsCounted) {
    MakeContent({"t.Bad"},
                {{"t/Bad.lua", "local Bad = class('t.Bad')\nfunction Bad:Update() error('boom in update') end\nreturn Bad\n"}});
    const std::string run = "run " + (dir / "game").string() + " --data " + (dir / "data").string();
    // Flat out: the repeats are counted and the count printed when the run ends.
    auto bounded = RunArdel(run + " --frames 120");
    EXPECT_EQ(bounded.code, 0) << bounded.output;
    // 120 frames raise the error 120 times: the first is printed with its traceback, and the other
    // 119 have to turn up in the repeat counts. A lost or doubled count shows up as a wrong sum.
    EXPECT_EQ(Occurrences(bounded.output, "stack traceback"), 1u) << bounded.output;
    EXPECT_EQ(CountedRepeats(bounded.output), 119u) << bounded.output;
    // In real time a count comes out each second while the error goes on.
    auto timed = RunArdel(run + " --timeout 2.5");
    // Without --strict the errors do not end the run; the time-out does, with its own exit code
    // 124.
    EXPECT_EQ(timed.code, 124) << timed.output;
    EXPECT_EQ(Occurrences(timed.output, "stack traceback"), 1u) << timed.output;
    std::size_t lines = 0;
    // Real time gives no exact frame count, so only a lower bound is checked. More than 60 repeats
    // in 2.5 s needs about 24 frames a second, which leaves room for a slow machine.
    EXPECT_GT(CountedRepeats(timed.output, &lines), 60u) << timed.output;
    EXPECT_GE(lines, 2u) << "one at each second, one at the end:\n" << timed.output;
}

TEST_F(CliTest, QuietDropsInformationLinesOnly) {
    const std::string chunk =
        "\"CS.Kiv.Log.Info('shown unless quiet', 'T'); CS.Kiv.Log.Waring('always shown', 'T')\"";
    // The chunk is wrapped in double quotes for the shell because its Lua strings use single
    // quotes. Waring is the name scripts have to call: a missing function would raise an error,
    // and the run would not exit with 0.
    auto loud = RunArdel("lua --strict -e " + chunk);
    EXPECT_EQ(loud.code, 0) << loud.output;
    EXPECT_THAT(loud.output, HasSubstr("shown unless quiet"));
    auto quiet = RunArdel("lua --strict --quiet -e " + chunk);
    EXPECT_EQ(quiet.code, 0) << quiet.output;
    EXPECT_THAT(quiet.output, Not(HasSubstr("shown unless quiet")));
    EXPECT_THAT(quiet.output, HasSubstr("always shown"));
    // Scripts switch them off (and on) themselves.
    auto fromScript = RunArdel(
        "lua --strict -e \"CS.Log.infoEnabled = false; CS.Kiv.Log.Info('hidden', 'T'); "
        "CS.Log.infoEnabled = true; CS.Kiv.Log.Info('back', 'T')\"");
    // The order in the script matters: 'hidden' is logged while infoEnabled is false, 'back' after
    // it is true again, so both directions of the switch are covered.
    EXPECT_THAT(fromScript.output, Not(HasSubstr("hidden")));
    EXPECT_THAT(fromScript.output, HasSubstr("back"));

    // The framework's own information lines go with --quiet too.
    MakeContent({"t.Fine"}, {{"t/Fine.lua", "local Fine = class('t.Fine')\nreturn Fine\n"}});
    const std::string run = "run " + (dir / "game").string() + " --frames 2 --data " + (dir / "data").string();
    auto talkative = RunArdel(run);
    EXPECT_EQ(talkative.code, 0) << talkative.output;
    // These lines must first appear in the normal run. Without that check, a change of wording
    // would let the --quiet half pass without showing anything.
    const char* infoLines[] = {"ResManager ResManager", "ResManager++++ Awake", "LoadAssetBundle==", "luaScriptName:t.Fine"};
    for (const char* line : infoLines) EXPECT_THAT(talkative.output, HasSubstr(line));
    auto hushed = RunArdel(run + " --quiet");
    EXPECT_EQ(hushed.code, 0) << hushed.output;
    for (const char* line : infoLines) EXPECT_THAT(hushed.output, Not(HasSubstr(line)));
}

TEST_F(CliTest, RealTimeRunsEndByQuitExitOrTimeOut) {
    struct Case {
        const char* name;
        std::string args;
        int code;
        std::string expected;
        double minSeconds;  // real time: frames are paced, not run flat out
    };
    // Several frames pass while a callback waits 0.3 s of real time (more
    // than two even when a loaded machine stretches each frame).
    const std::string later =
        "local c = CS.SceneObject(\"a\"):AddComponent(\"LuaComponent\"); c:YieldAndCallback(0.3, function() ";
    // The text in later stops inside an open function, so each case that uses it adds the
    // callback's body and then end)' to close the function, the call and the shell quote. The
    // lower time limits sit a little under the waits, 0.25 for 0.3 s and 0.35 for 0.4 s; 0 means
    // no lower limit, as the --frames case does not pace its frames.
    const Case cases[] = {
        {"CS.Application.Quit", "lua --realtime --timeout 20 -e '" + later + "print(\"t\", CS.Time.frameCount > 2); "
                                "CS.Application.Quit(4) end)'",
         4, "t\ttrue", 0.25},
        {"os.exit", "lua --realtime --timeout 20 -e '" + later + "os.exit(6) end)'", 6, "", 0.25},
        {"time-out", "lua --realtime --timeout 0.4 -e 'print(\"waiting\")'", 124,
         "ardel: timed out after 0.4 s (--timeout): no script called os.exit or CS.Application.Quit", 0.35},
        {"Quit ends --frames early", "lua --frames 100000 -e '" + later + "CS.Application.Quit(3) end)'", 3, "", 0},
        {"run times out", "run " + std::string(ARDEL_SOURCE_DIR) + "/examples/demo --strict --timeout 0.5 --data " +
                              (dir / "data").string(),
         124, "ardel: timed out after 0.5 s", 0.45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The time covers the whole child process, start-up included. The upper limit of 15 s lies
        // below the 20 s time-out of the Quit and os.exit cases, so a run that waited for its
        // time-out fails here as well as on its exit code.
        auto start = std::chrono::steady_clock::now();
        auto r = RunArdel(c.args);
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.code, c.code) << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.expected));
        EXPECT_GE(took, c.minSeconds);
        EXPECT_LT(took, 15);
    }
}

TEST_F(CliTest, ScriptsGetTheirArgumentsAndStandardInput) {
    const std::string show =
        "print(select('#', ...), ...)\n"
        "for i = -2, #arg do io.write(i, '=', tostring(arg[i]), ' ') end print()\n";
    // The script starts with a #! line, which Lua skips when it loads a file, so the cases also
    // show that such a file runs.
    Write("show.lua", "#!/usr/bin/env ardel lua\n" + show);
    const std::string file = (dir / "show.lua").string();
    struct Case {
        const char* name;
        std::string args;
        std::string expected;
    };
    // arg[0] is the script, positive indices are its words, and negative ones count back over the
    // words before it. With no option the program path is at -2; one option such as --strict
    // pushes it to -3, outside the printed range. Each entry is written with a space after it,
    // hence the space before the newline in the expected texts.
    const Case cases[] = {
        // Options after FILE are the script's, even ardel's own.
        {"file and words", "lua --strict " + file + " one --frames -e",
         "3\tone\t--frames\t-e\n-2=lua -1=--strict 0=" + file + " 1=one 2=--frames 3=-e \n"},
        {"no words", "lua " + file, "0\n-2=" + ardel_test::ArdelPath() + " -1=lua 0=" + file + " \n"},
        {"after --", "lua -- " + file + " x", "1\tx\n-2=lua -1=-- 0=" + file + " 1=x \n"},
        {"standard input", "lua - a b < " + file, "2\ta\tb\n-2=" + ardel_test::ArdelPath() + " -1=lua 0=- 1=a 2=b \n"},
        {"standard input through a pipe", "lua - < /dev/null; echo 'print(#arg, arg[0])' | " +
                                              ardel_test::ArdelPath() + " lua - z",
         "1\t-\n"},
    };
    // The arguments pass through a shell, which the redirections and pipes rely on. In the pipe
    // case the text follows the program name, so a first run on /dev/null ends before the pipeline
    // starts, and the exit code is that of the pipeline's last command.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = RunArdel(c.args);
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.expected));
    }
    // The shell's printf turns \n into a line break, so the error call is on the second line of
    // standard input and the message has to say stdin:2. The leading run on /dev/null only
    // completes the command that RunArdel begins.
    auto failing = RunArdel("lua - < /dev/null; printf 'local x\\nerror(\"from stdin\")' | " +
                            ardel_test::ArdelPath() + " lua -");
    EXPECT_EQ(failing.code, 1);
    EXPECT_THAT(failing.output, HasSubstr("ardel: stdin:2: from stdin\nstack traceback:"));
}

TEST_F(CliTest, PromptRunsLinesPrintsResultsAndSurvivesErrors) {
    // The same dialogue runs without frames and in real time, because the prompt must behave alike
    // whether or not frames go on while it waits for a line.
    for (bool realtime : {false, true}) {
        SCOPED_TRACE(realtime ? "real time" : "no frames");
        std::vector<std::string> args = {"lua"};
        if (realtime) args.push_back("--realtime");
        ardel_test::Terminal term(args);
        ASSERT_TRUE(term.started());
        // Wait for the prompt before sending, so that the first line is not typed before the
        // program is ready to read it.
        ASSERT_TRUE(term.ReadUntil("> ")) << term.output();
        // The expected answers do not occur in the typed lines, so the terminal's echo of the
        // input cannot satisfy a check: 42 is not in "6 * 7", nor 100;200; in the loop's source.
        term.Send("6 * 7");
        EXPECT_TRUE(term.ReadUntil("42")) << term.output();
        term.Send("local x; x.y = 1");
        EXPECT_TRUE(term.ReadUntil("stdin:1: attempt to index")) << term.output();
        // A line that ends in the middle of a statement must bring up the continuation prompt, and
        // the next line completes the loop, which then writes 1 * 100 and 2 * 100.
        term.Send("for i = 1, 2 do");
        EXPECT_TRUE(term.ReadUntil(">> ")) << term.output();
        term.Send("io.write(i * 100, ';') end");
        EXPECT_TRUE(term.ReadUntil("100;200;")) << term.output();
        // The extra parentheses keep only the first result of find, the start position: in 'abc'
        // the match 'bc' begins at 2. The nil in the middle shows that results are printed by
        // their count and do not stop at the first nil.
        term.Send("return 'x' .. 'y', nil, (require('re').find('abc', '[bc]+'))");
        EXPECT_TRUE(term.ReadUntil("xy\tnil\t2")) << term.output();
        if (realtime) {
            // Frames run while the prompt waits.
            term.Send("t0 = CS.Time.frameCount");
            // Used as a pause: the byte is not expected in the output, so the call lasts until its
            // 0.5 limit while frames go on. Its result is ignored on purpose; the check is the
            // frame count sent next.
            term.ReadUntil("\x01", 0.5);
            term.Send("print('moved', CS.Time.frameCount - t0 > 5)");
            EXPECT_TRUE(term.ReadUntil("moved\ttrue")) << term.output();
            term.Send("os.exit(9)");
            EXPECT_EQ(term.Wait(10), 9);
        } else {
            // The two rounds leave by different ways: os.exit with its own code in real time, and
            // end of input here, which has to count as a normal end with code 0.
            term.SendEof();
            EXPECT_EQ(term.Wait(10), 0) << term.output();
        }
    }
}

TEST_F(CliTest, BuildPreparesContentAndLeavesUnchangedOutputsAlone) {
    MakeContent({"t.Hello"},
                {{"t/Hello.lua", "local H = class('t.Hello')\nfunction H:Start() print('hello from', self.compObj.sceneObject.name) "
                                 "CS.Application.Quit(0) end\nreturn H\n"},
                 {"t/deep/Util.lua", "return 1\n"}});
    // The bundle sources are added after MakeContent has built the scripts. So the next build
    // finds three scripts unchanged (Hello, Util and the bootstrap) but has two bundles, common
    // and ui/main, and the manifest to write.
    Write("game/BundleSource/common/Greeting.txt", "hi");
    Write("game/BundleSource/ui/main/Label.txt", "label");
    Write("game/BundleSource/ui/main/bundle.json", R"({"dependencies": ["common"]})");
    const std::string game = (dir / "game").string();
    auto first = RunArdel("build " + game);
    ASSERT_EQ(first.code, 0) << first.output;
    EXPECT_THAT(first.output, HasSubstr("scripts: 0 written, 3 unchanged, 0 removed"));
    EXPECT_THAT(first.output, HasSubstr("bundles: 2 bundles and the manifest written"));

    auto run = RunArdel("run " + game + " --strict --frames 10 --data " + (dir / "data").string());
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("hello from\tThing"));
    auto bundles = RunArdel("lua --strict --content " + game + " --data " + (dir / "data").string() +
                            " -e 'print(CS.ResManager.GetInstance():Load(CS.ResType.Text, \"common\").text)'");
    EXPECT_THAT(bundles.output, HasSubstr("hi\n"));

    // Times of every output, to see what a second build touches.
    auto times = [&] {
        std::map<std::string, fs::file_time_type> t;
        for (const char* root : {"game/Resources/LuaScripts", "game/package"}) {
            for (auto& e : fs::recursive_directory_iterator(dir / root)) {
                if (e.is_regular_file()) t[e.path().string()] = e.last_write_time();
            }
        }
        return t;
    };
    const auto before = times();
    // Fatal because the comparisons that follow prove little if the walk found too few files.
    ASSERT_EQ(before.size(), 6u);  // three scripts, two bundles, the manifest
    auto again = RunArdel("build " + game);
    EXPECT_THAT(again.output, HasSubstr("scripts: 0 written, 3 unchanged, 0 removed"));
    EXPECT_THAT(again.output, HasSubstr("bundles: 2 bundles and the manifest unchanged"));
    EXPECT_EQ(times(), before);

    // One script changed, one removed; one bundle changed.
    const std::string hello = "game/Resources/LuaScripts/t/Hello.lua.bytes";
    const std::string util = "game/Resources/LuaScripts/t/deep/Util.lua.bytes";
    const std::string bootstrap = "game/Resources/LuaScripts/engine/LuaCSBridge.lua.bytes";
    // Keep the old encrypted bytes before the source changes; the rebuilt output must differ from
    // them.
    const std::string encryptedBefore = Read(hello);
    Write("game/scripts/t/Hello.lua", Read("game/scripts/t/Hello.lua") + "-- changed\n");
    fs::remove(dir / "game/scripts/t/deep/Util.lua");
    Write("game/BundleSource/common/Greeting.txt", "hello");
    auto changed = RunArdel("build " + game);
    EXPECT_EQ(changed.code, 0) << changed.output;
    // The counts add up to the three scripts known before: Hello is written, the bootstrap is
    // unchanged and Util is removed. The bundles are reported together, so one changed source
    // gives "written" for both and the manifest.
    EXPECT_THAT(changed.output, HasSubstr("scripts: 1 written, 1 unchanged, 1 removed"));
    EXPECT_THAT(changed.output, HasSubstr("bundles: 2 bundles and the manifest written"));
    EXPECT_NE(Read(hello), encryptedBefore);
    EXPECT_FALSE(fs::exists(dir / util));
    // Util was the last script in its folder, so the folder has to go along with the output.
    EXPECT_FALSE(fs::exists(dir / "game/Resources/LuaScripts/t/deep"));
    // Compared with the time from before the first rebuild: a build that rewrote the same bytes
    // would still fail here.
    EXPECT_EQ(fs::last_write_time(dir / bootstrap), before.at((dir / bootstrap).string()));

    // A bad bundle source fails and leaves the package as it was.
    const auto good = times();
    // The JSON is valid but depends on a bundle that has no source, so the failure concerns the
    // content and not the parsing.
    Write("game/BundleSource/ui/main/bundle.json", R"({"dependencies": ["missing"]})");
    auto bad = RunArdel("build " + game);
    EXPECT_NE(bad.code, 0);
    // Nothing of that build is written, the scripts neither.
    EXPECT_TRUE(bad.output.starts_with("ardel: ")) << bad.output;
    EXPECT_EQ(times(), good);
}

// A build killed between the two renames of its swap used to leave the
// module without res ("no ... in the bundles" on the next run), and killed
// builds' temporaries stayed for good. The next run puts res back; the
// next build removes the temporaries whose process is gone.
TEST_F(CliTest, AHalfSwappedBundleFolderIsRepairedAndKilledBuildsLeaveNothing) {
    MakeContent({}, {});
    Write("game/BundleSource/common/Greeting.txt", "hi");
    const std::string game = (dir / "game").string();
    ASSERT_EQ(RunArdel("build " + game).code, 0);
    const fs::path module = dir / "game/package/assets/vesk";
    // The loop below renames this folder, so the test stops here if the build did not create it.
    ASSERT_TRUE(fs::is_directory(module / "res"));
    const std::string dead = std::to_string(ardel::testsupport::DeadPid());
    const std::string read = "lua --strict --content " + game + " --data " + (dir / "data").string() +
                             " -e 'print(CS.ResManager.GetInstance():Load(CS.ResType.Text, \"common\").text)'";
    // This build's aside name, and the one of the builds before it.
    for (const std::string& aside : {".res.ardel-" + dead + "-old.tmp", ".res-old-" + dead}) {
        SCOPED_TRACE(aside);
        // Sets up the state a kill between the two renames leaves: the old folder stands aside
        // under a name with a dead process's id, and res is missing. A plain read must restore it,
        // which also gives the next round its starting state.
        fs::rename(module / "res", module / aside);
        auto r = RunArdel(read);
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_THAT(r.output, HasSubstr("hi\n"));
        EXPECT_TRUE(fs::is_directory(module / "res"));
        EXPECT_FALSE(fs::exists(module / aside));
    }

    // The test's own process id is certain to be running, so a folder named after it stands for a
    // build still at work.
    const std::string live = std::to_string(::getpid());  // a build still running: its folder stays
    for (const std::string& stale : {"package/.build.ardel-" + dead + "-0.tmp/vesk/res/res", "package/.ardel-build-" + dead + "/x",
                                    "package/.build.ardel-" + live + "-0.tmp/x",
                                    "package/assets/vesk/.res.ardel-" + dead + "-1.tmp/res",
                                    "package/assets/vesk/.res.build-" + dead + "/res"}) {
        Write("game/" + stale, "left by a kill");
    }
    // The changed text makes the build produce a new bundle and swap it in, and lets the last
    // check tell the new content from the old.
    Write("game/BundleSource/common/Greeting.txt", "hello");
    auto rebuilt = RunArdel("build " + game);
    ASSERT_EQ(rebuilt.code, 0) << rebuilt.output;
    // Lists the names directly inside a folder. The checks compare whole sets, so a temporary
    // under an unforeseen name fails too, not just the ones planted above.
    auto entries = [&](const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    };
    EXPECT_EQ(entries(dir / "game/package"), (std::set<std::string>{".build.ardel-" + live + "-0.tmp", "assets"}));
    EXPECT_EQ(entries(module), std::set<std::string>{"res"});
    EXPECT_THAT(RunArdel(read).output, HasSubstr("hello\n"));
}

TEST_F(CliTest, EncryptRefusesFilesAlreadyEncryptedWithTheKey) {
    Write("key.txt", "some key\n");
    Write("other.key", "another key\n");
    Write("t/a.lua", "print('a')");
    Write("t/sub/b.lua.txt", "return 2");
    Write("t/empty.lua", "");
    const std::string tree = (dir / "t").string();
    const std::string key = " --key-file " + (dir / "key.txt").string();
    ASSERT_EQ(RunArdel("encrypt " + tree + key).code, 0);
    // These are the bytes after one encryption. Later checks compare with them to show whether a
    // command left the file alone, added a layer or took one off.
    const std::string once = Read("t/a.lua");

    auto twice = RunArdel("encrypt " + tree + key);
    EXPECT_EQ(twice.code, 1);
    EXPECT_THAT(twice.output, HasSubstr("ardel: " + (dir / "t/a.lua").string() + " is already encrypted with this key"));
    EXPECT_THAT(twice.output, HasSubstr((dir / "t/sub/b.lua.txt").string()));
    EXPECT_THAT(twice.output, Not(HasSubstr("empty.lua")));
    EXPECT_THAT(twice.output, HasSubstr("nothing written; --force encrypts them again"));
    // The refusal covers the whole command: the file still holds the bytes of the first
    // encryption.
    EXPECT_EQ(Read("t/a.lua"), once);

    // encrypt-json's in-place part is refused the same way.
    Write("cfg/x.json", "{}");
    fs::create_directories(dir / "cfg/sub");
    // A file already encrypted with the key is placed in the folder next to a plain JSON file.
    // That one file must stop the command before the folder cfg_e appears.
    fs::copy_file(dir / "t/a.lua", dir / "cfg/sub/c.lua");
    auto json = RunArdel("encrypt-json " + (dir / "cfg").string() + key);
    EXPECT_EQ(json.code, 1);
    EXPECT_THAT(json.output, HasSubstr((dir / "cfg/sub/c.lua").string() + " is already encrypted"));
    EXPECT_FALSE(fs::exists(dir / "cfg_e"));

    // Under another key the files are not containers: encrypted as asked.
    EXPECT_EQ(RunArdel("encrypt " + tree + " --key-file " + (dir / "other.key").string()).code, 0);
    // Decrypting with the other key takes off only the outer layer, so the file returns to the
    // bytes encrypted once with the first key.
    EXPECT_EQ(RunArdel("decrypt " + tree + " --key-file " + (dir / "other.key").string()).code, 0);
    EXPECT_EQ(Read("t/a.lua"), once);

    auto forced = RunArdel("encrypt " + tree + key + " --force");
    EXPECT_EQ(forced.code, 0) << forced.output;
    EXPECT_NE(Read("t/a.lua"), once);
    // --force has put a second layer of the same key on the file, so it takes two decryptions to
    // get back to the plain text.
    EXPECT_EQ(RunArdel("decrypt " + tree + key).code, 0);
    EXPECT_EQ(RunArdel("decrypt " + tree + key).code, 0);
    EXPECT_EQ(Read("t/a.lua"), "print('a')");

    // Four zero bytes are no container: an error, and the file stays as it was.
    Write("z/four.lua", std::string(4, '\0'));
    auto four = RunArdel("decrypt " + (dir / "z").string() + key);
    EXPECT_EQ(four.code, 1) << four.output;
    EXPECT_THAT(four.output, HasSubstr("four.lua"));
    EXPECT_EQ(Read("z/four.lua"), std::string(4, '\0'));
}

// A frame that never ends (a script stuck in a loop) cannot hold the process
// after Ctrl-C or SIGTERM: the grace runs out, or a second signal ends it.
TEST_F(CliTest, SignalsEndAFrameThatNeverEnds) {
    struct Case {
        const char* name;
        const char* signals;  // shell run after the frame has started
        const char* message;
        double atMost;        // seconds from the first signal
    };
    // The limits tell the two ways apart. The grace is 3 s, so its case may take up to 6 s; the
    // second signal comes after 0.3 s and must end the process within 2 s, before the grace could
    // have run out.
    const Case cases[] = {
        {"grace", "kill -TERM $p", "did not end within 3 s of the signal", 6},
        {"second signal", "kill -INT $p; sleep 0.3; kill -INT $p", "stopped at once (second signal)", 2},
    };
    // The flush is needed: output goes to a file and is buffered, and the endless loop gives no
    // later chance to write it out. Without it the shell would not find "stuck" and would wait its
    // full 600 steps of 0.05 s.
    const std::string stuck =
        ardel_test::ArdelPath() +
        " lua --realtime -e 'CS.SceneObject(\"s\"):AddComponent(\"LuaComponent\"):YieldAndCallback(0.2, "
        "function() print(\"stuck\"); io.stdout:flush(); while true do end end)'";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The signals go once the frame is stuck (its line is out), however
        // long a loaded machine takes to get there; at most 30 s.
        const std::string script = "(out=$(mktemp); " + stuck +
                                   " >\"$out\" 2>&1 & p=$!; i=0; "
                                   "while ! grep -q stuck \"$out\" && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done; "
                                   "start=$(date +%s%N); " + c.signals +
                                   "; wait $p; rc=$?; end=$(date +%s%N); cat \"$out\"; rm -f \"$out\"; "
                                   "echo \"rc=$rc took=$(( (end - start) / 1000000 ))\")";
        // The script contains single quotes of its own around the Lua code, so it goes through
        // ShellQuoted before it is put inside sh -c '...'. The process runs in the background
        // there, so that the shell can signal it by its id and collect its exit code with wait.
        FILE* pipe = popen(("sh -c '" + ShellQuoted(script) + "' 2>&1").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buf[512];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        pclose(pipe);
        EXPECT_THAT(out, HasSubstr("stuck"));
        EXPECT_THAT(out, HasSubstr(c.message));
        const auto at = out.find("took=");
        ASSERT_NE(at, std::string::npos) << out;
        // Skips the five characters of "took="; stod then reads the number and stops at the first
        // character that is not part of it. The shell reports milliseconds, so 3100 becomes 3.1 s.
        EXPECT_LT(std::stod(out.substr(at + 5)) / 1000, c.atMost) << out;  // milliseconds
        // A process ended by a signal is reported as 128 plus the signal's number: 130 for SIGINT
        // and 143 for SIGTERM. The pattern accepts 130 to 149.
        EXPECT_THAT(out, ::testing::ContainsRegex("rc=1[34][0-9]"));
    }
}

TEST_F(CliTest, LuaRunsEachChunkInOrderAndAnEmptyOneIsValid) {
    auto empty = RunArdel("lua -e ''");
    EXPECT_EQ(empty.code, 0) << empty.output;
    EXPECT_EQ(empty.output, "");
    auto two = RunArdel("lua -e 'x = 1 io.write(\"a\", x)' -e 'io.write(\"b\", x + 1)'");
    EXPECT_EQ(two.code, 0) << two.output;
    // The chunks share their globals: the first sets x to 1 and writes a1, the second reads it and
    // writes b2.
    EXPECT_EQ(two.output, "a1b2");
    auto failed = RunArdel("lua -e 'error(\"first\")' -e 'io.write(\"second\")'");
    EXPECT_EQ(failed.code, 1);
    // An error in one chunk stops the ones after it.
    EXPECT_THAT(failed.output, Not(HasSubstr("second")));
    // The data folder exists for the script to write into, as under ardel run.
    auto data = RunArdel("lua --data " + (dir / "fresh/data").string() +
                         " -e 'local f = assert(io.open(CS.Application.persistentDataPath .. \"/x\", \"w\")) f:close()'");
    EXPECT_EQ(data.code, 0) << data.output;
    // The test creates neither fresh nor fresh/data, so the file can exist only if the program
    // made the folders before the script ran.
    EXPECT_TRUE(fs::exists(dir / "fresh/data/x"));
}

TEST_F(CliTest, APlainHotUpdateScriptSaysItIsNotEncrypted) {
    MakeContent({}, {{"t/Plain.lua", "return 1"}});
    // The same script exists in the built content, so the run could have used that one. The plain
    // file under the data folder must instead give an error that names it, not a silent return to
    // the built script.
    Write("data/upd/LuaScripts/t/Plain.lua", "return 2");
    auto r = RunArdel("lua --content " + (dir / "game").string() + " --data " + (dir / "data").string() +
                      " -e 'require(\"t.Plain\")'");
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.output, HasSubstr("script 't.Plain': " + (dir / "data/upd/LuaScripts/t/Plain.lua").string() +
                                    " is not encrypted with the content's key"));
}

TEST_F(CliTest, AKeyFileThatHoldsNoKeySaysWhatItMustHold) {
    // Build with a good key file first, since MakeContent expects its build to succeed; the loop
    // then replaces the key file.
    MakeContent({}, {});
    for (const char* text : {R"({"name": "hi", "components": []})", "{", R"({"name": "hi", "components": [{"type": "Text", "fields": {"text": ""}}]})"}) {
        SCOPED_TRACE(text);
        Write("game/Resources/Config/hi.template.json", text);
        Write("game/scripts/t/A.lua", std::string("return '") + text + "'");  // stale, so the build needs the key
        auto r = RunArdel("build " + (dir / "game").string());
        // The message must show the complete shape of a valid key file, whether the file is broken
        // JSON or valid JSON without a usable text.
        EXPECT_EQ(r.code, 2) << r.output;
        EXPECT_THAT(r.output, HasSubstr(R"({"name": "hi", "components": [{"type": "Text", "fields": {"text": "THE KEY"}}]})"));
    }
}

TEST_F(CliTest, EveryListedCommandIsSetUpByItsOwnName) {
    // The program sets up only the command a line names: each one listed by
    // --help must be found, and answer, under the name listed.
    auto help = RunArdel("--help");
    ASSERT_EQ(help.code, 0);
    ASSERT_NE(help.output.find("Subcommands:"), std::string::npos) << help.output;
    std::istringstream lines(help.output.substr(help.output.find("Subcommands:")));
    std::vector<std::string> names;
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        // Takes lines of the form: two spaces, a lower-case name, spaces, a description with a
        // capital first letter. Headings and wrapped descriptions do not match. The match refers
        // to line, so the name is copied into the vector before the next getline replaces it.
        if (std::regex_match(line, m, std::regex("  ([a-z][a-z-]*) +[A-Z].*"))) names.push_back(m[1]);
    }
    // Guards the loop below: if the help layout changed and few names matched, the test would
    // otherwise pass without checking much.
    ASSERT_GE(names.size(), 14u) << help.output;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto r = RunArdel(name + " --help");
        EXPECT_EQ(r.code, 0) << r.output;
        // The space after the name keeps a longer command from passing for a shorter one: "encrypt
        // " does not match a usage line for encrypt-json.
        EXPECT_THAT(r.output, HasSubstr("Usage: ardel " + name + " ")) << r.output;
    }
    // A second command's name later on the line: every command is set up,
    // since the parser takes the word for that command (here `run`, which
    // then misses its CONTENT), and the line reads as it always did.
    auto both = RunArdel("lua -e \"print('ran')\" run");
    EXPECT_EQ(both.code, 2) << both.output;
    // The whole output is compared, so the test also shows that the -e code did not run before the
    // command line was refused.
    EXPECT_EQ(both.output, "ardel: CONTENT is required\n");
}

TEST_F(CliTest, UsageLinesNameTheProgram) {
    auto r = RunArdel("run --help");
    EXPECT_EQ(r.code, 0);
    EXPECT_THAT(r.output, HasSubstr("Usage: ardel run [OPTIONS] CONTENT"));
}

TEST_F(CliTest, ReModuleIsBuiltIn) {
    // \39 is Lua's decimal escape for a single quote, which would otherwise end the shell's
    // quoting; the gsub pattern is therefore a quoted literal dot. Calls that are not last in
    // print's list give one value, so re.find adds only its start, 3. The pcall comes last and
    // gives both false and the message. rawequal shows that require returns the same module table
    // each time.
    auto r = RunArdel(
        "lua --strict -e 'local re = require(\"re\"); "
        "local list = re.compile([[ list <- {| (item (\",\" item)*)? |} item <- { [a-z]+ } ]]); "
        "local t = list:match(\"ab,cd,ef\"); "
        "print(#t, t[3], re.gsub(\"a.b.c\", \"\\39.\\39\", \"-\"), re.find(\"xx12\", \"[0-9]+\"), "
        "rawequal(re, require(\"re\")), pcall(re.compile, \"<- nope\"))'");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("3\tef\ta-b-c\t3\ttrue\tfalse\tpattern error near '<- nope'"));
}

}  // namespace
