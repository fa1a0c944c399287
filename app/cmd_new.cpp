// ardel new DIR [--name NAME]: writes a starter content folder that runs at
// once (ardel run DIR) and checks clean (ardel check DIR): a scene with a
// canvas, a text and a button, one script reacting to the click, the
// bootstrap, the script key, a luacheck configuration and a README.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command.h"
#include "app/lua_check_config.h"

namespace ardel::app {
namespace {
namespace fs = std::filesystem;

// Turns one folder name into a set of files on disk, without starting the engine. AddNewCommand
// binds the command line to a NewOptions that it shares with the function it returns, and that
// function calls New once parsing is done. New first refuses a folder with something in it, then
// settles the app's name, and only then writes, passing each file through one helper that makes
// the parent folders. JSON files are built as values and dumped; the rest is text. Names used in
// the scene, the Lua script and app.json have to agree, as nothing here compares them.
struct NewOptions {
    // Kept as typed: New uses it as the path, in its messages and in the README's commands.
    std::string dir;
    // Empty when --name is not given; New then derives a name from the folder.
    std::string name;
};

// The bootstrap the engine runs first: the demo's own file
// (examples/demo/scripts/engine/LuaCSBridge.lua), embedded by the build.
constexpr const char* kBootstrap =
#include "app/bootstrap_lua.inc"
    ;

// Bound to MainScene by names: the scene's LuaComponent asks for "game.Main", and Start looks up
// the canvas's children "Message" and "Button", so renaming one side means renaming the other.
// Awake sets the count before Start calls Show. Show gives the greeting at 0, "Pressed 1 time" at
// 1 and "Pressed 2 times" at 2, so the scene's own "Hello!" is replaced as soon as Start has run.
constexpr const char* kMainScript = R"lua(-- The starter scene's script: counts the clicks on the button and shows
-- them in the text above it. Edit it while `ardel run . --watch` runs.
local Main = class("game.Main")

local Log = CS.Kiv.Log

function Main:Awake()
    self.clicks = 0
end

function Main:Start()
    local canvas = self.compObj.sceneObject
    self.label = canvas:Find("Message"):GetComponent("Text")
    local button = canvas:Find("Button"):GetComponent("Button")
    button.onClick:AddListener(function()
        self.clicks = self.clicks + 1
        Log.Info("Main", "clicked {0} times", { self.clicks })
        self:Show()
    end)
    self:Show()
end

function Main:Show()
    if self.clicks == 0 then
        self.label.text = "Hello! Press the button."
    else
        self.label.text = string.format("Pressed %d time%s", self.clicks, self.clicks == 1 and "" or "s")
    end
end

return Main
)lua";

// Each vector holds an x and a y. Two uses occur below: one anchor point with a real size, as
// Button has at (0.5, 0.5) with 260 by 70, and anchors from (0, 0) to (1, 1) with a zero size, as
// Background and Label have.
nlohmann::json Rect(std::vector<double> anchorMin, std::vector<double> anchorMax, std::vector<double> pivot,
                    std::vector<double> position, std::vector<double> size) {
    // nlohmann reads a braced list as an object when every element is a pair that starts with a
    // string, and as an array otherwise. The nesting of braces therefore decides the JSON's shape:
    // one pair too few or a bare value among them turns an object into an array.
    return {{"type", "RectNode"},
            {"fields",
             {{"anchorMin", anchorMin},
              {"anchorMax", anchorMax},
              {"pivot", pivot},
              {"anchoredPosition", position},
              {"sizeDelta", size}}}};
}

// raycastTarget is false for both texts, so the label lying over the button is not itself a target
// for the pointer.
nlohmann::json Text(const std::string& text, int size, const std::string& color) {
    return {{"type", "Text"},
            {"fields",
             {{"text", text}, {"fontSize", size}, {"alignment", "MiddleCenter"}, {"color", color}, {"raycastTarget", false}}}};
}

nlohmann::json MainScene() {
    using nlohmann::json;
    // The one Image in this scene with raycastTarget true sits here, beside the Button component
    // whose onClick the script listens to. The label is a child, so it moves with the button.
    json button = {
        {"name", "Button"},
        {"components",
         json::array({Rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, -60}, {260, 70}),
                      {{"type", "Image"}, {"fields", {{"color", "#3d6fd6"}, {"raycastTarget", true}}}},
                      {{"type", "Button"}}})},
        {"children",
         json::array({{{"name", "Label"},
                       {"components",
                        json::array({Rect({0, 0}, {1, 1}, {0.5, 0.5}, {0, 0}, {0, 0}), Text("Press me", 26, "#ffffff")})}}})}};
    // Centred 60 above the middle, while the button is 60 below it. The script finds this object
    // by its name and sets its Text.
    json message = {{"name", "Message"},
                    {"components", json::array({Rect({0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0, 60}, {900, 80}),
                                                Text("Hello!", 40, "#ffffff")})}};
    // The script sits on the canvas itself, which is why its sceneObject is the canvas and Find
    // starts from there. Message and button are copied into the children here, so later changes to
    // those two variables would not reach the scene.
    json canvas = {
        {"name", "Canvas"},
        {"components",
         json::array({{{"type", "RectNode"}},
                      {{"type", "Canvas"}},
                      {{"type", "CanvasScaler"}, {"fields", {{"uiScaleMode", 0}, {"scaleFactor", 1}}}},
                      {{"type", "LuaComponent"}, {"fields", {{"luaScriptName", "game.Main"}}}}})},
        {"children",
         json::array({{{"name", "Background"},
                       {"components", json::array({Rect({0, 0}, {1, 1}, {0.5, 0.5}, {0, 0}, {0, 0}),
                                                   {{"type", "Image"},
                                                    {"fields", {{"color", "#1c2333"}, {"raycastTarget", false}}}}})}},
                      message, button})}};
    // "Ardel" is the scene root the framework's services live under; it stays across scene loads.
    json root = {{"name", "Ardel"}, {"surviveSceneLoad", true}, {"children", json::array()}};
    // Both are top-level objects: the canvas is beside "Ardel", not under it, and so does not
    // carry surviveSceneLoad.
    return {{"objects", json::array({root, canvas})}};
}

// A key of this project's own: 32 random hexadecimal digits.
std::string NewKey() {
    // Taking the value modulo 16 favours no digit, because the device's range is a multiple of 16.
    // Each digit carries 4 bits, 128 for the whole key. A value ending in hexadecimal b, for
    // example, gives index 11 and the digit 'b'.
    std::random_device random;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    for (int i = 0; i < 32; ++i) key += kHex[random() % 16];
    return key;
}

// The name serves as the heading and as the folder argument in each command, so it has to be
// something ardel run accepts as a path; New passes DIR, not the app's name.
std::string Readme(const std::string& name) {
    return "# " + name + R"(

A content folder for ardel: `app.json` names the app and its first scene,
`Scenes/Main.json` is that scene, `scripts/` holds the Lua scripts
(`scripts/game/Main.lua` is the scene's script, `scripts/engine/LuaCSBridge.lua`
the bootstrap that loads script classes), and `Resources/` the built-in
resources (`Resources/Config/README.md` says what the key file is).

Run it, from the folder that holds this one:

    ardel run )" + name + R"(                 # builds what changed, then runs in real time (Ctrl-C ends it)
    ardel run )" + name + R"( --window        # in a desktop window: click the button
    ardel run )" + name + R"( --watch         # reloads the scene whenever a script is saved
    ardel run )" + name + R"( --frames 60 --snapshot 60:shot.png

Check and build it:

    ardel check )" + name + R"(               # syntax errors, scenes, unknown CS names; exits 1 on a problem
    ardel build )" + name + R"(               # encrypts scripts/ into Resources/LuaScripts/
    luacheck --config )" + name + R"(/.luacheckrc )" + name + R"(/scripts   # when luacheck is installed

`ardel api list` shows the classes scripts reach through `CS`.
)";
}

// Describes the layout that New gives the key file: an object "hi" whose Text component holds the
// key. A change to one has to be made in the other.
constexpr const char* kKeyReadme = R"(hi.template.json holds the key the scripts are encrypted with: `ardel build`
encrypts scripts/ with it into Resources/LuaScripts/, and `ardel run` decrypts
them with it. The key is the "text" field of the file's Text component:

    {"name": "hi", "components": [{"type": "Text", "fields": {"text": "THE KEY"}}]}

`ardel new` wrote a random key of this project's own. Keep it out of public
places; changing it means building the scripts again (ardel build).
)";

// The leading slashes tie each pattern to the content folder's top level, so a folder called
// package deeper inside scripts/ is still tracked.
constexpr const char* kGitignore = R"(# Written by ardel build (and ardel run) from scripts/, movies/ and BundleSource/.
/Resources/LuaScripts/
/Resources/Movies/
/package/
)";

// Replaces the file if it exists; New's check for an empty folder is what keeps a user's files
// from being overwritten.
void Write(const fs::path& file, const std::string& text) {
    std::error_code ec;
    // Folders that exist already are no error, so files that share a folder can each call this.
    fs::create_directories(file.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create " + file.parent_path().string() + ": " + ec.message());
    // Binary mode keeps line ends as they are in the text on every platform.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // A failed open also ends up here, since writing to a failed stream fails. The flush brings
    // out errors, such as a full disk, that the destructor would swallow.
    if (!out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

int New(const NewOptions& opt) {
    const fs::path dir = opt.dir;
    std::error_code ec;
    // A missing folder passes and is made by the first Write; an existing one must be a folder and
    // empty. All of this comes before the first file is written.
    if (fs::exists(dir, ec)) {
        if (!fs::is_directory(dir, ec)) throw UsageError("'" + opt.dir + "' exists and is not a folder");
        if (!fs::is_empty(dir, ec)) throw UsageError("'" + opt.dir + "' is not empty: give a new or empty folder");
    }
    // Normalizing resolves "." and "..". "work/demo" gives "demo", but "work/demo/" and "." end in
    // a separator after normalizing, so their filename is empty and the next line takes the parent
    // path's last part. For "/" that is empty too, which leaves "game".
    std::string name = opt.name.empty() ? fs::absolute(dir).lexically_normal().filename().string() : opt.name;
    if (name.empty()) name = fs::absolute(dir).lexically_normal().parent_path().filename().string();
    if (name.empty()) name = "game";

    // firstScene has to match the scene's file name without its extension: ardel run opens
    // Scenes/Main.json for "Main".
    Write(dir / "app.json", nlohmann::json({{"name", name}, {"firstScene", "Main"}}).dump(2) + "\n");
    Write(dir / "Scenes" / "Main.json", MainScene().dump(2) + "\n");
    Write(dir / "scripts" / "engine" / "LuaCSBridge.lua", kBootstrap);
    Write(dir / "scripts" / "game" / "Main.lua", kMainScript);
    // The explicit json::array keeps the single component inside a list. NewKey runs once per
    // call, so every new folder gets a key of its own.
    const nlohmann::json key = {
        {"name", "hi"}, {"components", nlohmann::json::array({{{"type", "Text"}, {"fields", {{"text", NewKey()}}}}})}};
    Write(dir / "Resources" / "Config" / "hi.template.json", key.dump(2) + "\n");
    Write(dir / "Resources" / "Config" / "README.md", kKeyReadme);
    Write(dir / ".luacheckrc", LuacheckConfigWithBootstrap());
    Write(dir / ".gitignore", kGitignore);
    Write(dir / "README.md", Readme(opt.dir));
    std::printf("%s: a new content folder '%s' (run it: ardel run %s)\n", opt.dir.c_str(), name.c_str(),
                opt.dir.c_str());
    return 0;
}

}  // namespace

std::function<int()> AddNewCommand(CLI::App& cli) {
    // Shared, because the parser fills these fields after this function has returned and the
    // returned function reads them later still.
    auto opt = std::make_shared<NewOptions>();
    auto* sub = cli.add_subcommand("new", "Write a starter content folder that runs at once");
    sub->add_option("DIR", opt->dir, "Folder to create (a new or empty one)")->required();
    sub->add_option("--name", opt->name, "The app's name in app.json (default: the folder's name)")->type_name("NAME");
    sub->footer(
        "Writes app.json, Scenes/Main.json (a canvas with a text and a button), scripts/game/Main.lua (counts "
        "the button's clicks), the bootstrap scripts/engine/LuaCSBridge.lua, the script key "
        "Resources/Config/hi.template.json (random, of this project's own), a luacheck configuration "
        ".luacheckrc and README.md. Then: ardel run DIR, ardel check DIR, ardel run DIR --watch.");
    return [opt] { return New(*opt); };
}

}  // namespace ardel::app
