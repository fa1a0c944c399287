#pragma once
// The input of one engine: keys, mouse, wheel, touches, device acceleration.
// State comes in through the Feed functions (the window, a timed input
// script, a test). Held state changes at once; what went down or up, the
// wheel movement and the touch phases are gathered between frames and become
// "this frame" at the frame's input step, so every component sees the same
// answers for the whole frame.
//
// Positions are screen pixels with the origin at the bottom-left corner, y up
// (the canvas's world space).
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "engine/base/math.h"
#include "engine/input/key_code.h"

namespace ardel::engine {

class Engine;
class InputScript;

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    explicit Input(Engine& engine);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    static Input& Of(Engine& engine);

    // --- what components read
    bool GetKey(KeyCode code) const;
    bool GetKeyDown(KeyCode code) const;
    bool GetKeyUp(KeyCode code) const;
    // button 0 left, 1 right, 2 middle; others are never pressed
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    Vector2 mousePosition() const { return m_mousePosition; }
    // Whether a mouse was ever fed (moved or pressed); the event system
    // leaves the mouse out until then.
    bool mousePresent() const { return m_mousePresent; }
    Vector2 mouseScrollDelta() const { return m_frameScroll; }
    int touchCount() const { return static_cast<int>(m_touches.size()); }
    // Throws std::out_of_range past touchCount().
    const Touch& GetTouch(int index) const;
    const std::vector<Touch>& touches() const { return m_touches; }
    Vector3 acceleration() const { return m_acceleration; }
    int screenWidth() const;
    int screenHeight() const;

    // --- feeds
    void FeedKey(KeyCode code, bool down);
    // Throws std::invalid_argument for a button outside 0..2.
    void FeedMouseButton(int button, bool down);
    void FeedMousePosition(Vector2 position);
    void FeedScroll(Vector2 delta);
    // A finger's event: Began puts it down, Moved moves it, Ended or Canceled
    // lift it (it is still listed, with that phase, in the frame it lifted).
    void FeedTouch(int fingerId, TouchPhase phase, Vector2 position);
    void FeedAcceleration(Vector3 acceleration) { m_acceleration = acceleration; }

    // A timed script played from the next frame on (replacing any other).
    void SetScript(std::unique_ptr<InputScript> script);
    const InputScript* script() const { return m_script.get(); }

    // The frame boundary: plays the script's events due now, then makes what
    // was fed since the last boundary this frame's. The input hook calls it.
    void BeginFrame();
    std::uint64_t frames() const { return m_frames; }

private:
    struct TouchEvent {
        int fingerId;
        TouchPhase phase;
        Vector2 position;
    };

    Engine& m_engine;
    std::uint64_t m_hook = 0;
    std::uint64_t m_frames = 0;
    std::set<KeyCode> m_held, m_pendingDown, m_pendingUp, m_frameDown, m_frameUp;
    Vector2 m_mousePosition;
    bool m_mousePresent = false;
    Vector2 m_pendingScroll, m_frameScroll;
    std::vector<Touch> m_touches;
    std::vector<TouchEvent> m_pendingTouches;
    Vector3 m_acceleration;
    std::unique_ptr<InputScript> m_script;
};

}  // namespace ardel::engine
