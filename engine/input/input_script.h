#pragma once
// A timed input script: a JSON list of events, each at a frame number (the
// engine's frame count, 1 for the first frame) or at a time (seconds of
// unscaled time since start), played by the frame's input step when due.
//
//   [{"frame": 3, "pointer": "down", "x": 100, "y": 200, "button": 0},
//    {"frame": 4, "pointer": "move", "x": 120, "y": 200},
//    {"frame": 5, "pointer": "up"},
//    {"time": 0.5, "key": "down", "code": "Space"},
//    {"frame": 9, "wheel": [0, -1]},
//    {"frame": 10, "acceleration": [0, 0, -1]},
//    {"frame": 11, "touch": "began", "id": 0, "x": 10, "y": 10},
//    {"frame": 12, "text": "adaé"},
//    {"frame": 13, "key": "press", "code": "Backspace"},
//    {"frame": 1, "steps": [0.016, 0.017]}]
//
// "steps" gives the time steps of frames from its frame on: a recording keeps
// them (engine/input/input_recorder.h) and a replay's clock plays them back.
//
// Coordinates are screen pixels with the origin at the bottom-left corner,
// y up; a point read off a picture with the origin at the top-left is
// (x, screenHeight - y).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/base/math.h"
#include "engine/input/input.h"
#include "engine/scene/time.h"

namespace ardel::engine {

// "<source>: event <index>: <problem>" (or "<source>: <problem>").
struct InputScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class InputScript {
public:
    // key action 1 is a press: down and up in one frame.
    struct Event : InputEvent {
        using Kind = InputEvent::Kind;
        std::int64_t frame = -1;  // >= 1 when timed by frame
        double time = -1;         // >= 0 when timed by time
        bool played = false;
    };
    // The most time steps one script may give: four hours of frames at 60 a second.
    static constexpr std::size_t kMaxSteps = 60 * 60 * 60 * 4;

    // Throws InputScriptError naming the source, the event's index and the problem.
    static InputScript Parse(const nlohmann::json& document, std::string_view sourceName);
    static InputScript ParseText(std::string_view text, std::string_view sourceName);
    static InputScript Load(const std::filesystem::path& file);

    // Feeds every unplayed event whose frame or time has come, in file order.
    void PlayDue(Input& input, std::int64_t frame, double unscaledTime);
    const std::vector<Event>& events() const { return m_events; }
    std::size_t remaining() const;
    // Time steps by frame, from the "steps" entries.
    const std::map<std::int64_t, double>& steps() const { return m_steps; }
    // A clock that gives the script's time steps for the frames it has them
    // and asks `after` for the others; `after` itself when there are none.
    std::unique_ptr<Clock> ClockWithSteps(std::unique_ptr<Clock> after) const;

    // One event as a script line holds it ({"frame": 3, "key": "down", ...}).
    static nlohmann::json EventToJson(const InputEvent& event, std::int64_t frame);

private:
    std::vector<Event> m_events;
    std::map<std::int64_t, double> m_steps;
};

// Frames 1, 2, ... take the given steps where there is one, the fallback's otherwise.
class SteppedClock final : public Clock {
public:
    SteppedClock(std::map<std::int64_t, double> steps, std::unique_ptr<Clock> after)
        : m_steps(std::move(steps)), m_after(std::move(after)) {}
    double NextFrameDelta() override;

private:
    std::map<std::int64_t, double> m_steps;
    std::unique_ptr<Clock> m_after;
    std::int64_t m_frame = 0;
};

}  // namespace ardel::engine
