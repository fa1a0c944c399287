// ardel api: the listing and the editor stubs are written from the binder's
// registry, and luacheck with the stubs' configuration knows every CS name
// the demo uses and refuses a misspelt one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ardel_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ardel_test::RunArdel;
using ::testing::HasSubstr;
using ::testing::Not;

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// substring check in the tests below.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Covers the command's ways of choosing classes: no argument for all of them, a full class name, a
// namespace prefix ending in a dot, and a name that matches nothing.
TEST(ApiCommand, ListShowsMembersWithTheirLuaTypes) {
    auto all = RunArdel("api list");
    ASSERT_EQ(all.code, 0) << all.output;
    EXPECT_THAT(all.output, HasSubstr("Svga.SvgaPlayer : Component"));

    auto one = RunArdel("api list Svga.SvgaPlayer");
    ASSERT_EQ(one.code, 0) << one.output;
    // The closing newline is part of each check: it proves that _isPlaying has no "(read-only)"
    // mark after its type, while TotalFrame does.
    for (const char* line : {"  :Play(times: integer, callback?: fun())\n", "  :Play(times: integer)\n", "  _isPlaying: boolean\n",
                             "  TotalFrame: integer (read-only)\n", "  m: CS.Material\n"}) {
        EXPECT_THAT(one.output, HasSubstr(line));
    }
    auto ns = RunArdel("api list Kiv.");
    // Both forms must follow the class line directly and in the order in which the Kiv.Log binding
    // lists them.
    EXPECT_THAT(ns.output, HasSubstr("Kiv.Log\n  static Debug(message: string, module: string, theObject?: any)\n"
                                       "  static Debug(module: string, format: string, args: any[])\n"));
    EXPECT_THAT(ns.output, Not(HasSubstr("Svga.")));

    auto none = RunArdel("api list Nope.Missing");
    EXPECT_EQ(none.code, 2);
    EXPECT_THAT(none.output, HasSubstr("no class 'Nope.Missing' is bound"));
}

TEST(ApiCommand, StubsAnnotateClassesOverloadsAndEnums) {
    ardel::testsupport::TempDir tmp{"api-stubs"};
    auto r = RunArdel("api stubs " + tmp.path().string());
    ASSERT_EQ(r.code, 0) << r.output;
    const std::string stubs = Slurp(tmp.path() / "ardel-api.lua");
    // Fragments that span lines also pin the order of the annotations, which must stand right
    // above their function. Where a member has two forms, one is written out as the function and
    // the other becomes an @overload line: for Kiv.Log.Info the message form is the function and
    // the format form the overload.
    for (const char* part : {
             "---@meta\n",
             "CS.Svga = {}\n",
             "---@class CS.Svga.SvgaPlayer : CS.Component\n---@field LoopCount integer\n",
             "---@overload fun(self: CS.Svga.SvgaPlayer, times: integer)\n---@param times integer\n"
             "---@param callback? fun()\nfunction CS.Svga.SvgaPlayer:Play(times, callback) end\n",
             "---@param file string\n---@return string\nfunction CS.Svga.SvgaReader.Inflate(file) end\n",
             "---@enum CS.ResType\n",
             "---@operator mul(number): CS.Vector3\n",
             "---@overload fun(module: string, format: string, args: any[])\n---@param message string\n"
             "---@param module string\n---@param theObject? any\nfunction CS.Kiv.Log.Info(message, module, theObject) end\n",
             // A map the request needs is not optional; the callback may be left out.
             "---@param url string\n---@param headerCntr table<string, string>\n---@param cb? fun(",
             "function CS.NormalHttpManager.HttpGetRequest(url, headerCntr, cb) end\n",
             "---@param name string\n---@param ... any\nfunction CS.IEventEmitter:Emit(name, ...) end\n",
         }) {
        EXPECT_THAT(stubs, HasSubstr(part));
    }
    // The same command writes the luacheck configuration next to the stubs.
    EXPECT_THAT(Slurp(tmp.path() / "ardel.luacheckrc"), HasSubstr("[\"SvgaReader\"] = { fields = {\n"));
}

TEST(ApiCommand, LuacheckKnowsTheDemoNamesAndRefusesAMisspeltOne) {
    if (std::system("command -v luacheck >/dev/null 2>&1") != 0) GTEST_SKIP() << "luacheck (Debian lua-check) is not installed";
    ardel::testsupport::TempDir tmp{"api-luacheck"};
    // An assertion, since without the configuration file the luacheck runs below would say nothing
    // about the names.
    ASSERT_EQ(RunArdel("api stubs " + tmp.path().string()).code, 0);
    // `class` is the demo bootstrap's own global.
    const std::string check = "luacheck --no-color --config " + (tmp.path() / "ardel.luacheckrc").string() +
                              " --no-max-line-length --globals class -- ";
    const std::string demo = std::string(ARDEL_SOURCE_DIR) + "/examples/demo/scripts";
    // The report goes to a file so that a failure can print what luacheck complained about.
    EXPECT_EQ(std::system((check + demo + " > " + (tmp.path() / "demo.txt").string()).c_str()), 0)
        << Slurp(tmp.path() / "demo.txt");

    // The temporary stream closes at the end of this statement, so the file is complete before
    // luacheck reads it. One line misspells a name in the middle of the path, the other the last
    // name.
    std::ofstream(tmp.path() / "typo.lua") << "CS.Kiv.Lgo.Info(\"x\")\nCS.Svga.SvgaReader.Inflat(\"\")\n";
    EXPECT_NE(std::system((check + (tmp.path() / "typo.lua").string() + " > " + (tmp.path() / "typo.txt").string()).c_str()), 0);
    const std::string report = Slurp(tmp.path() / "typo.txt");
    EXPECT_THAT(report, HasSubstr("typo.lua:1:1: accessing undefined field 'Kiv.Lgo.Info' of global 'CS'"));
    EXPECT_THAT(report, HasSubstr("typo.lua:2:1: accessing undefined field 'Svga.SvgaReader.Inflat' of global 'CS'"));
}

}  // namespace
