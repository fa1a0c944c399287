#pragma once
// Records what comes into an engine's input from outside (the window's
// mouse, wheel, keys, text and composition, a timed script's events, what
// the system clipboard gave a paste) with the frame that sees each, and the
// time step of every frame, as an input script: replayed with
// `ardel run --input`, the same events reach the same frames and the frame
// clock takes the same steps, so the run ends in the same state.
//
// Within a frame only the last pointer position and composition count (the
// frame reads them once); key presses, buttons, texts and touches keep their
// order. A recording holds what was typed as typed, passwords too.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/input/input.h"

namespace ardel::engine {

class Engine;

class InputRecorder {
public:
    explicit InputRecorder(Engine& engine);
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // The recording as an input script (a JSON list, steps first).
    nlohmann::json ToJson() const;
    // The same as text, one event a line.
    std::string ToText() const;
    // Writes the text to a temporary file beside `file`, then renames it;
    // throws std::runtime_error naming the file.
    void Write(const std::filesystem::path& file) const;

    std::size_t eventCount() const { return m_events.size(); }
    std::size_t frameCount() const { return m_steps.size(); }

private:
    struct Entry {
        std::int64_t frame;
        InputEvent event;
    };
    void OnFeed(const InputEvent& event, std::int64_t frame);

    Engine& m_engine;
    std::uint64_t m_listener = 0, m_hook = 0;
    std::vector<Entry> m_events;
    std::vector<double> m_steps;  // frame 1's first
};

}  // namespace ardel::engine
