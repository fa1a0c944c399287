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
//    {"frame": 11, "touch": "began", "id": 0, "x": 10, "y": 10}]
//
// Coordinates are screen pixels with the origin at the bottom-left corner,
// y up; a point read off a picture with the origin at the top-left is
// (x, screenHeight - y).
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/base/math.h"
#include "engine/input/input.h"

namespace ardel::engine {

// "<source>: event <index>: <problem>" (or "<source>: <problem>").
struct InputScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class InputScript {
public:
    struct Event {
        enum class Kind { Pointer, Key, Wheel, Acceleration, Touch };
        std::int64_t frame = -1;  // >= 1 when timed by frame
        double time = -1;         // >= 0 when timed by time
        Kind kind = Kind::Pointer;
        // pointer: 0 down, 1 move, 2 up; key: 0 down, 2 up
        int action = 0;
        int button = 0;  // mouse button, or finger id for touches
        bool hasPoint = false;
        Vector2 point;
        Vector3 vector;  // wheel (x, y) and acceleration
        KeyCode code = KeyCode::None;
        TouchPhase phase = TouchPhase::Began;
        bool played = false;
    };

    // Throws InputScriptError naming the source, the event's index and the problem.
    static InputScript Parse(const nlohmann::json& document, std::string_view sourceName);
    static InputScript ParseText(std::string_view text, std::string_view sourceName);
    static InputScript Load(const std::filesystem::path& file);

    // Feeds every unplayed event whose frame or time has come, in file order.
    void PlayDue(Input& input, std::int64_t frame, double unscaledTime);
    const std::vector<Event>& events() const { return m_events; }
    std::size_t remaining() const;

private:
    std::vector<Event> m_events;
};

}  // namespace ardel::engine
