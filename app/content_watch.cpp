#include "app/content_watch.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command.h"
#include "app/content_build.h"
#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_loader.h"
#include "script/cs_lua_env_component.h"

namespace ardel::app {
namespace fs = std::filesystem;

namespace {

// Looks this often: a save is seen within two looks (it must have settled).
constexpr auto kLookEvery = std::chrono::milliseconds(25);

// The folders whose files are sources; Resources/ minus what the build writes there.
bool IsOutput(const fs::path& rel) {
    auto it = rel.begin();
    if (it == rel.end() || *it != "Resources") return false;
    ++it;
    return it != rel.end() && (*it == "LuaScripts" || *it == "Movies");
}

}  // namespace

ContentWatch::ContentWatch(engine::Engine& engine, fs::path content)
    : m_engine(engine), m_content(std::move(content)), m_nextLook(std::chrono::steady_clock::now() + kLookEvery) {
    m_seen = Scan();
}

ContentWatch::Stamps ContentWatch::Scan() const {
    Stamps stamps;
    std::error_code ec;
    const auto stamp = [&](const fs::path& file) {
        std::error_code e;
        const auto time = fs::last_write_time(file, e);
        const auto size = fs::file_size(file, e);
        if (!e) stamps[file] = {time, size};
    };
    stamp(m_content / "app.json");
    for (const char* folder : {"scripts", "movies", "BundleSource", "Scenes", "Resources"}) {
        const fs::path root = m_content / folder;
        if (!fs::is_directory(root, ec)) continue;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_directory(ec) && IsOutput(it->path().lexically_relative(m_content))) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file(ec)) stamp(it->path());
        }
        ec.clear();
    }
    return stamps;
}

void ContentWatch::AfterFrame() {
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextLook) return;
    Stamps stamps = Scan();
    // A content of many files is looked at less often: looking takes at most a fifth of the time.
    m_nextLook = now + std::max<std::chrono::steady_clock::duration>(kLookEvery, 5 * (std::chrono::steady_clock::now() - now));
    if (stamps == m_seen) {
        m_hasChange = false;
        return;
    }
    // An editor may write a file in steps: act once two looks agree.
    if (!m_hasChange || stamps != m_changing) {
        m_changing = std::move(stamps);
        m_hasChange = true;
        return;
    }
    m_hasChange = false;
    Stamps before = std::move(m_seen);
    m_seen = std::move(stamps);
    Reload(before, m_seen);
}

void ContentWatch::Reload(const Stamps& before, const Stamps& now) {
    // What changed, by top folder, for the one information line and for what to build.
    BuildParts parts{false, false, false};
    std::vector<std::string> changed;
    const auto note = [&](const fs::path& file) {
        const fs::path rel = file.lexically_relative(m_content);
        const std::string top = rel.begin() == rel.end() ? std::string() : rel.begin()->string();
        if (top == "scripts") parts.scripts = true;
        if (top == "movies") parts.movies = true;
        if (top == "BundleSource") parts.bundles = true;
        if (changed.size() < 3) changed.push_back(rel.string());
    };
    std::size_t count = 0;
    for (const auto& [file, stamp] : now) {
        auto it = before.find(file);
        if (it == before.end() || it->second != stamp) {
            note(file);
            ++count;
        }
    }
    for (const auto& [file, stamp] : before) {
        if (!now.contains(file)) {
            note(file);
            ++count;
        }
    }
    std::string what;
    for (const auto& c : changed) what += (what.empty() ? "" : ", ") + c;
    if (count > changed.size()) what += " and " + std::to_string(count - changed.size()) + " more";

    const auto refuse = [&](const std::string& why) {
        ++m_refused;
        std::fflush(stdout);
        std::fprintf(stderr, "ardel: not reloaded after the change to %s: %s; the game runs on as it was\n",
                     what.c_str(), why.c_str());
    };
    try {
        // Prints a script's FILE:LINE: message itself; removes nothing, as the build before the run.
        if (parts.any()) BuildContent(m_content, "vesk", parts, false);
    } catch (const std::exception& e) {
        refuse(e.what());
        return;
    }
    // The scene to load again must load, or the reset would leave no game.
    const std::string scene = m_engine.activeSceneName();
    const auto errors = engine::SceneLoader(m_engine).Check(m_content / "Scenes" / (scene + ".json"));
    if (!errors.empty()) {
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        refuse("scene '" + scene + "' would not load");
        return;
    }
    ++m_reloads;
    engine::Log::Info("ardel: reloading scene '" + scene + "' after the change to " + what);
    auto* env = CSLuaEnvComponent::Create();
    env->ResetLuaEnvAndLoadScene(scene, env->param);
}

}  // namespace ardel::app
