// Scene files and Resources over a per-test content folder: a load replaces
// the scene at the end of the frame and keeps the objects marked to survive,
// a bad scene names its file and leaves the current scene in place, and
// Resources finds text and templates by path and kind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/base/application.h"
#include "engine/assets/resources.h"
#include "support/temp_dir.h"
#include "tests/engine/recorder.h"

namespace ardel::engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

class SceneTest : public EngineTest {
public:
    SceneTest() {
        AddRecorder(engine.CreateObject("registrar"), "r");  // registers Test.Recorder
        engine.DestroyImmediate(engine.Find("registrar"));
        fs::create_directories(dir / "Scenes");
        fs::create_directories(dir / "Resources" / "Config");
        Application::SetContentPath(dir);
        Take();
    }
    void Write(const fs::path& rel, const std::string& text) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }
    ardel::testsupport::TempDir tmp{"scene"};
    fs::path dir = tmp.path();
};

const char* kFirst = R"({"objects": [
  {"name": "Ardel", "surviveSceneLoad": true,
   "components": [{"type": "Test.Recorder", "fields": {"tag": "root"}}]},
  {"name": "Old", "components": [{"type": "Test.Recorder", "fields": {"tag": "old"}}],
   "children": [{"name": "Kid", "active": false,
                 "components": [{"type": "Test.Recorder", "fields": {"tag": "kid"}}]}]}
]})";

const char* kSecond = R"({"objects": [
  {"name": "New", "components": [{"type": "Test.Recorder", "fields": {"tag": "new"}}]}
]})";

TEST_F(SceneTest, LoadingReplacesTheSceneAndKeepsSurvivors) {
    Write("Scenes/First.json", kFirst);
    Write("Scenes/Second.json", kSecond);
    engine.LoadSceneNow(dir / "Scenes/First.json");
    EXPECT_EQ(engine.activeSceneName(), "First");
    EXPECT_THAT(Take(), ElementsAre("root.Awake", "root.OnEnable", "old.Awake", "old.OnEnable"));
    auto* root = engine.Find("Ardel");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(engine.Find("Old")->Find("Kid"), nullptr);

    engine.LoadScene("Second");
    EXPECT_TRUE(Take().empty()) << "a scene load waits for the end of the frame";
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("root.Start", "old.Start", "old.OnDisable", "old.OnDestroy", "new.Awake",
                                    "new.OnEnable"));
    EXPECT_EQ(engine.Find("Ardel"), root);
    EXPECT_EQ(engine.Find("Old"), nullptr);
    EXPECT_EQ(engine.activeSceneName(), "Second");
}

TEST_F(SceneTest, BadScenesNameTheFileAndKeepTheCurrentScene) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"malformed JSON", "{\"objects\": [\n  {\"name\": \"A\",,}\n]}", "Bad.json:2:16: malformed JSON"},
        {"unknown class", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Kiv.Nope"}]}]}]})",
         "object 'A/B': unknown component class 'Kiv.Nope'"},
        {"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Test.Recorder", "fields": {"nope": 1}}]}]})",
         "unknown field 'nope' of component 'Test.Recorder'"},
        {"wrong field type", R"({"objects": [{"name": "A", "components": [{"type": "Test.Recorder", "fields": {"tag": 3}}]}]})",
         "field 'tag' of component 'Test.Recorder'"},
        {"no objects", R"({"things": []})", "\"objects\" list"},
        {"nameless object", R"({"objects": [{"active": true}]})", "needs a \"name\""},
        {"number out of every range", R"({"objects": [], "x": 1e400})", "Bad.json: malformed JSON"},
        {"name of the wrong type", R"({"objects": [{"name": ["A"]}]})", "needs a \"name\" text"},
    };
    // Deeper than the limit: refused before the recursion can exhaust the stack.
    std::string deep = R"({"objects": [)";
    for (int i = 0; i < 20000; ++i) deep += R"({"name": "n", "children": [)";
    for (int i = 0; i < 20000; ++i) deep += "]}";
    deep += "]}";
    Write("Scenes/First.json", kFirst);
    engine.LoadSceneNow(dir / "Scenes/First.json");
    Write("Scenes/Deep.json", deep);
    try {
        engine.LoadSceneNow(dir / "Scenes/Deep.json");
        ADD_FAILURE() << "no error";
    } catch (const SceneError& e) {
        EXPECT_THAT(e.what(), HasSubstr("nest deeper than 256 levels"));
    }
    EXPECT_NE(engine.Find("Old"), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("Scenes/Bad.json", c.text);
        Take();
        try {
            engine.LoadSceneNow(dir / "Scenes/Bad.json");
            ADD_FAILURE() << "no error";
        } catch (const SceneError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
            EXPECT_THAT(e.what(), HasSubstr("Bad.json"));
        }
        EXPECT_TRUE(Take().empty());
        EXPECT_NE(engine.Find("Old"), nullptr);
    }
}

TEST_F(SceneTest, ResourcesLoadTextAndTemplatesByPathAndKind) {
    Write("Resources/Config/hi.template.json",
          R"({"name": "hi", "components": [{"type": "Test.Recorder", "fields": {"tag": "hi"}}]})");
    Write("Resources/Config/hi.txt", "plain");
    Write("Resources/LuaScripts/main.lua.bytes", std::string("\x01\x02\0z", 4));
    auto text = Resources::LoadText("Config/hi");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "plain");
    auto bytes = Resources::LoadText("LuaScripts/main.lua");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->bytes().size(), 4u);
    EXPECT_EQ(Resources::LoadText("Config/missing"), nullptr);
    EXPECT_EQ(Resources::LoadText("../etc/passwd"), nullptr);
    auto tmpl = Resources::LoadTemplate("Config/hi");
    ASSERT_NE(tmpl, nullptr);
    auto* parent = engine.CreateObject("ui");
    auto* obj = engine.Instantiate(tmpl->description(), parent, tmpl->source());
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->parent(), parent);
    EXPECT_THAT(Take(), ElementsAre("hi.Awake", "hi.OnEnable"));
}

}  // namespace
}  // namespace ardel::engine::testing
