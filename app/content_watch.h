#pragma once
// `ardel run --watch`: after each frame, looks (a few times a second) for
// changed sources of the content; on a change it builds what changed and
// reloads while the process keeps running: the script environment is reset
// and the current scene loaded again. A change that does not build (a
// syntax error) or a scene that would not load keeps the running game and
// is reported once; the next good save reloads.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace ardel::engine {
class Engine;
}

namespace ardel::app {

class ContentWatch {
public:
    ContentWatch(engine::Engine& engine, std::filesystem::path content);

    // Called after each frame.
    void AfterFrame();

    // How many reloads were started, and how many changes were refused.
    int reloads() const { return m_reloads; }
    int refused() const { return m_refused; }

private:
    using Stamps = std::map<std::filesystem::path, std::pair<std::filesystem::file_time_type, std::uintmax_t>>;
    Stamps Scan() const;
    void Reload(const Stamps& before, const Stamps& now);

    engine::Engine& m_engine;
    std::filesystem::path m_content;
    Stamps m_seen;      // the sources the running game was built from (or last refused)
    Stamps m_changing;  // a change seen once: acted on when the next look finds it settled
    bool m_hasChange = false;
    std::chrono::steady_clock::time_point m_nextLook;
    int m_reloads = 0, m_refused = 0;
};

}  // namespace ardel::app
