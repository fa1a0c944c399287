// Runs the ardel program itself, as a content author would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/ardel_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

using ardel_test::RunArdel;

class RunCommandTest : public ::testing::Test {
public:
    RunCommandTest() {
        fs::create_directories(dir / "Scenes");
    }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    ardel::testsupport::TempDir tmp{"run"};
    fs::path dir = tmp.path();
};

TEST_F(RunCommandTest, DemoRunsBoundedAndExitsZero) {
    auto r = RunArdel("run " + std::string(ARDEL_SOURCE_DIR) + "/examples/demo --strict --frames 30 --data " +
                      (dir / "data").string());
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("ran 30 frames"));
}

TEST_F(RunCommandTest, BadInputGetsOneLineAndNonZeroExit) {
    struct Case {
        const char* name;
        std::string app;    // empty: no app.json
        std::string scene;  // empty: no scene file
        std::string expected;
    };
    const Case cases[] = {
        {"no app.json", "", "", "app.json: no such file"},
        {"malformed app.json", "{\"firstScene\": ", "", "app.json:1:16: malformed JSON"},
        {"no first scene named", "{}", "", "\"firstScene\" must name"},
        {"missing scene", R"({"firstScene": "Main"})", "", "Main.json: no such scene file"},
        {"malformed scene", R"({"firstScene": "Main"})", "{\"objects\": [\n  {\"name\": }]}", "Main.json:2:12: malformed JSON"},
        {"unknown class", R"({"firstScene": "Main"})",
         R"({"objects": [{"name": "Ardel", "components": [{"type": "Kiv.Missing"}]}]})",
         "object 'Ardel': unknown component class 'Kiv.Missing'"},
        {"field of the wrong type", R"({"firstScene": "Main"})",
         R"({"objects": [{"name": "Ardel", "children": [{"name": "Hero", "components": )"
         R"([{"type": "LuaComponent", "fields": {"luaScriptName": 5}}]}]}]})",
         "Main.json: object 'Ardel/Hero': field 'luaScriptName' of component 'LuaComponent': string expected, got number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "app.json");
        fs::remove(dir / "Scenes/Main.json");
        if (!c.app.empty()) Write("app.json", c.app);
        if (!c.scene.empty()) Write("Scenes/Main.json", c.scene);
        auto r = RunArdel("run " + dir.string() + " --strict --frames 1");
        EXPECT_NE(r.code, 0);
        EXPECT_THAT(r.output, HasSubstr(c.expected));
        EXPECT_THAT(r.output, Not(HasSubstr("json.exception")));
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
    auto missing = RunArdel("run " + (dir / "nowhere").string());
    EXPECT_NE(missing.code, 0);
    EXPECT_THAT(missing.output, HasSubstr("does not exist"));
}

TEST_F(RunCommandTest, LuaCommandRunsCodeFilesAndFrames) {
    struct Case {
        const char* name;
        std::string args;
        int code;
        std::string expected;
    };
    Write("script.lua", "local o = CS.SceneObject('made'); print(o.path, CS.SceneObject.Find('Ardel').name)");
    const Case cases[] = {
        {"lpeg version", "-e 'print(require(\"lpeg\").version())'", 0, "1.0"},
        {"a file", (dir / "script.lua").string(), 0, "made\tArdel"},
        {"error with traceback", "-e 'local x = nil; x.y = 1'", 1, "stack traceback"},
        {"native error reaches the script", "-e 'CS.Common.AddArdelNode(\"N\", \"Kiv.Nope\")'", 1,
         "unknown component class 'Kiv.Nope'"},
        {"frames run tasks, os.exit ends early",
         "--frames 100 -e 'local f = 0; local o = CS.SceneObject(\"t\"); "
         "CS.Kiv.Log.Info(\"m\", \"{0}\", {CS.Time.frameCount}); os.exit(7)'",
         7, "[m]0"},
        {"neither file nor code, no terminal", "< /dev/null", 2, "give a Lua FILE, - (standard input) or -e CODE"},
        {"helpers", "-e 'local u = CS.Common.GetPathAndQueryFromURL(\"https://h.example:8443/a/b?x=1#f\"); "
                    "print(u.Host, u.Port, u.PathAndQuery, CS.HttpUtil.GetPathAndQueryFromURL(\"http://h/\").Port); "
                    "CS.SingletonManager.RegSingleton(function() print(\"forgot\") end); "
                    "CS.SingletonManager.DestroyAllSingleton()'",
         0, "h.example\t8443\t/a/b?x=1\t80\nforgot"},
        {"content loads through the resource manager",
         "--content " + std::string(ARDEL_SOURCE_DIR) + "/examples/demo --data " + (dir / "data").string() +
             " -e 'local r = CS.ResManager.GetInstance(); local ui = r:LoadUI(\"ui/welcome\"); "
             "print(ui.name, r:Load(CS.ResType.Text, \"common\").text, r:LoadText(\"Texts/welcome\"), "
             "CS.ResType.Sprite, r:LoadSprite(\"nothing/here\"), pcall(r.LoadText, r, \"nothing/here\"))'",
         0, "WelcomePanel\tHello from the common bundle.\n\tHello from the built-in resources.\n\t5\tnil\tfalse"},
        {"content boots its bootstrap",
         "--content " + std::string(ARDEL_SOURCE_DIR) + "/examples/demo --data " + (dir / "data").string() +
             " -e 'print(type(CSCallLua_NewLuaComponent))'",
         0, "function"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = RunArdel("lua --strict " + c.args);
        EXPECT_EQ(r.code, c.code) << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.expected));
    }
}

TEST_F(RunCommandTest, DemoShowsItsScriptLifecycle) {
    auto r = RunArdel("run " + std::string(ARDEL_SOURCE_DIR) + "/examples/demo --strict --frames 120 --data " +
                      (dir / "data").string());
    EXPECT_EQ(r.code, 0) << r.output;
    for (const char* line : {"luaScriptName:demo.Greeter", "[Greeter]Awake on Title", "[Greeter]Start",
                             "[Greeter]hello #1", "[Blinker]Blinker destroyed", "[Greeter]OnAfterDestroy",
                             "[ContentShow]loaded WelcomePanel under Content", "[ContentShow]built-in text: Hello"}) {
        EXPECT_THAT(r.output, HasSubstr(line));
    }
}

// The demo's UI panel driven by its input script: two clicks on the button
// and one on the second option reach demo.UiDemo, the drag scrolls the list,
// and the tree dump shows all of it.
TEST_F(RunCommandTest, DemoUiTakesScriptedClicksAndDrags) {
    const std::string demo = std::string(ARDEL_SOURCE_DIR) + "/examples/demo";
    auto still = RunArdel("run " + demo + " --strict --frames 30 --dump-tree 30 --data " + (dir / "data").string());
    ASSERT_EQ(still.code, 0) << still.output;
    EXPECT_THAT(still.output, HasSubstr("Status rect (360,120)-(920,150) : Text{text=\"Clicks: 0   Selected: Option1\"}"));
    EXPECT_THAT(still.output, HasSubstr("Content rect (380,74)-(900,550)")) << "the list's top at the viewport's top";

    auto r = RunArdel("run " + demo + " --strict --frames 30 --input " + demo + "/input/click.json --dump-tree 30 --data " +
                      (dir / "data").string());
    ASSERT_EQ(r.code, 0) << r.output;
    for (const char* line : {"[UiDemo]button clicked (1)", "[UiDemo]button clicked (2)", "[UiDemo]Option2 is on",
                             "-- scene tree after frame 30",
                             "Status rect (360,120)-(920,150) : Text{text=\"Clicks: 2   Selected: Option2\"}",
                             "Toggle{isOn=true interactable=true}"}) {
        EXPECT_THAT(r.output, HasSubstr(line));
    }
    EXPECT_THAT(r.output, Not(HasSubstr("Content rect (380,74)-(900,550)"))) << "the drag scrolled the list";
    EXPECT_EQ(r.output.find("[UiDemo]button clicked (3)"), std::string::npos);
}

}  // namespace
