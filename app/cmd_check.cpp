// ardel check CONTENT: finds what would go wrong when the content runs,
// without running it: scripts that do not compile, scenes and templates
// `ardel run` would refuse, script components naming no script, CS names the
// bound surface lacks. One line per problem; exit 1 when there is any.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command.h"
#include "app/content.h"
#include "app/cs_names.h"
#include "app/script_check.h"
#include "engine/base/application.h"
#include "engine/base/blob.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_loader.h"

namespace ardel::app {
namespace {
namespace fs = std::filesystem;

// Collects every problem of a content folder into one list and prints it at the end, so one run
// shows them all. Check goes through app.json, then scenes and templates, then Lua scripts, and
// each stage appends finished message lines to the shared list. Scenes and templates pass through
// the engine's loader and then through CheckScriptNames, which walks the object tree and looks up
// each named script with HasScript. The exit code depends only on whether the list is empty.
struct CheckOptions {
    std::string content;
};

// Gives an empty string when the file cannot be read. For a description that text then parses to a
// discarded JSON value, and the script name check is skipped.
std::string ReadText(const fs::path& file) {
    return engine::ReadFileBytes(file).value_or(std::string());
}

// Lists the regular files whose name ends in `ending`, sorted so that the report does not depend
// on directory order. A missing folder gives an empty list, since the content need not have each
// of the folders asked for.
std::vector<fs::path> FilesEndingIn(const fs::path& folder, std::string_view ending, bool recursive = true) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return out;
    const auto take = [&](const fs::directory_entry& e) {
        // The error code is shared with the loops below, but a successful increment clears it, so
        // an entry that cannot be examined is passed over without ending the walk.
        if (e.is_regular_file(ec) && e.path().filename().string().ends_with(ending)) out.push_back(e.path());
    };
    if (recursive) {
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) take(*it);
    } else {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) take(*it);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Whether the script module `name` ("demo.Greeter") is in the content, as a
// source or built.
bool HasScript(const fs::path& content, const std::string& name) {
    // Dots become folders: "demo.Greeter" is looked for as scripts/demo/Greeter.lua, then as
    // Resources/LuaScripts/demo/Greeter.lua.bytes.
    std::string rel = name;
    std::replace(rel.begin(), rel.end(), '.', '/');
    std::error_code ec;
    return fs::is_regular_file(content / "scripts" / (rel + ".lua"), ec) ||
           fs::is_regular_file(content / "Resources" / "LuaScripts" / (rel + ".lua.bytes"), ec);
}

// Each script component's "luaScriptName" of an object description and its
// children must name a script of the content.
void CheckScriptNames(const nlohmann::json& desc, const std::string& parent, const fs::path& content,
                      const std::string& source, std::vector<std::string>& problems) {
    if (!desc.is_object()) return;
    const auto name = desc.find("name");
    // The slash-separated place of the object in the tree, used in messages: "Panel" with a child
    // "Button" gives "Panel/Button". An object without a string name passes on its parent's path.
    const std::string path =
        name != desc.end() && name->is_string() ? (parent.empty() ? "" : parent + "/") + name->get<std::string>() : parent;
    if (auto comps = desc.find("components"); comps != desc.end() && comps->is_array()) {
        for (const auto& c : *comps) {
            // The checks must come before the lookup: on a const value, operator[] with an absent
            // key is undefined behaviour in nlohmann::json.
            if (!c.is_object() || !c.contains("fields") || !c["fields"].is_object()) continue;
            const auto& fields = c["fields"];
            auto script = fields.find("luaScriptName");
            // An absent, non-string or empty script name is not reported here; only a name that
            // leads to no file is.
            if (script == fields.end() || !script->is_string() || script->get<std::string>().empty()) continue;
            const std::string module = script->get<std::string>();
            if (!HasScript(content, module)) {
                std::string rel = module;
                std::replace(rel.begin(), rel.end(), '.', '/');
                problems.push_back(source + ": object '" + path + "': no script '" + module + "' (no scripts/" + rel +
                                   ".lua)");
            }
        }
    }
    if (auto kids = desc.find("children"); kids != desc.end() && kids->is_array()) {
        for (const auto& k : *kids) CheckScriptNames(k, path, content, source, problems);
    }
}

int Check(const CheckOptions& opt) {
    const fs::path content = opt.content;
    std::error_code ec;
    // Without the folder there is nothing to check, so this is a usage error and not one of the
    // collected problems.
    if (!fs::is_directory(content, ec)) throw UsageError("content folder '" + opt.content + "' does not exist");
    std::vector<std::string> problems;

    // app.json, as `ardel run` reads it.
    std::string firstScene;
    try {
        firstScene = ReadContentInfo(content).firstScene;
    } catch (const UsageError& e) {
        // The message joins the list instead of ending the run, so scenes and scripts are still
        // checked. firstScene then stays empty, which skips the next test.
        problems.emplace_back(e.what());
    }
    if (!firstScene.empty() && !fs::is_regular_file(content / "Scenes" / (firstScene + ".json"), ec)) {
        problems.push_back((content / "app.json").string() + ": \"firstScene\" names '" + firstScene + "', but " +
                           (content / "Scenes" / (firstScene + ".json")).string() + " does not exist");
    }

    // Scenes and templates, built as a load builds them (resource
    // references are looked up in the content).
    engine::Application::SetContentPath(content);
    engine::Engine engine(std::make_unique<engine::FixedClock>(1.0 / 60.0));
    engine::SceneLoader loader(engine);
    std::vector<fs::path> descriptions = FilesEndingIn(content / "Scenes", ".json", false);
    // Taken before the templates are appended, because the summary splits the list by this count:
    // 5 descriptions with 2 scenes means 3 templates.
    const std::size_t scenes = descriptions.size();
    for (const char* folder : {"Resources", "BundleSource"}) {
        for (auto& f : FilesEndingIn(content / folder, ".template.json")) descriptions.push_back(std::move(f));
    }
    for (const auto& file : descriptions) {
        auto errors = loader.Check(file);
        // With exceptions turned off, malformed JSON gives a discarded value instead of throwing,
        // and the remaining files still get their turn.
        const nlohmann::json desc = nlohmann::json::parse(ReadText(file), nullptr, false);
        // The key "objects" tells a scene from a template: a scene holds a list of object
        // descriptions, while a template is itself one. So each scene object starts a walk of its
        // own with an empty parent path, and a template is walked from its root.
        const bool scene = desc.is_object() && desc.contains("objects");
        if (scene && desc["objects"].is_array()) {
            // The loader's own error list is passed on, so script name problems follow the
            // loader's messages for the same file.
            for (const auto& o : desc["objects"]) CheckScriptNames(o, "", content, file.string(), errors);
        } else if (!scene && !desc.is_discarded()) {
            CheckScriptNames(desc, "", content, file.string(), errors);
        }
        problems.insert(problems.end(), errors.begin(), errors.end());
    }

    // Scripts: each compiles, and names only CS names that exist.
    const auto sources = LuaSources(content / "scripts");
    for (const auto& file : sources) {
        const std::string text = ReadText(file);
        if (auto error = CompileError(file, text)) {
            problems.push_back(std::move(*error));
            // Text that does not compile gets only its compile error; the CS names are looked up
            // only in scripts that compile.
            continue;
        }
        for (const auto& u : UnknownCsNames(text)) {
            problems.push_back(file.string() + ":" + std::to_string(u.line) + ": " + u.name +
                               " is not a name of the bound classes (ardel api list shows them)");
        }
    }

    for (const auto& p : problems) std::printf("%s\n", p.c_str());
    if (!problems.empty()) {
        // Problems go to stdout and the count to stderr. Flushing first keeps the count after the
        // problem lines when both streams end in the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "ardel: %zu problem%s in %s\n", problems.size(), problems.size() == 1 ? "" : "s",
                     opt.content.c_str());
        return 1;
    }
    std::printf("%s: no problems (%zu script%s, %zu scene%s, %zu template%s checked)\n", opt.content.c_str(),
                sources.size(), sources.size() == 1 ? "" : "s", scenes, scenes == 1 ? "" : "s",
                descriptions.size() - scenes, descriptions.size() - scenes == 1 ? "" : "s");
    return 0;
}

}  // namespace

// Parsing writes the folder into the shared options after this function has returned, and the
// returned function reads it later; the captured shared_ptr keeps it alive in between.
std::function<int()> AddCheckCommand(CLI::App& cli) {
    auto opt = std::make_shared<CheckOptions>();
    auto* sub = cli.add_subcommand("check", "Check a content folder without running it: scripts, scenes, app.json");
    sub->add_option("CONTENT", opt->content, "Content folder (holds app.json, Scenes/, scripts/)")->required();
    sub->footer(
        "Compiles every script of scripts/ (a syntax error is one line FILE:LINE: message), builds every scene "
        "(Scenes/*.json) and template (*.template.json) as a load would, checks that app.json names a first "
        "scene that exists and that each script component names a script of the content, and reports CS "
        "names that the bound classes do not have. Prints one line per problem and exits 1 when it found "
        "any; otherwise prints one summary line and exits 0.");
    return [opt] { return Check(*opt); };
}

}  // namespace ardel::app
