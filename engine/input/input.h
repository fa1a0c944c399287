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
//
// Text entry reads the keyboard as an ordered list per frame (keyboardEvents):
// each key press (repeats of a held key too) with the modifiers held at the
// time, and each committed text in between, so "b", Tab, "c" typed within one
// frame still reach two fields in that order. An input method's unfinished
// text (composition) is state, as is the clipboard: internal unless a window
// gives the system's.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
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

// One thing fed to the input, as a recording or a timed script holds it.
struct InputEvent {
    enum class Kind { Pointer, Key, Wheel, Acceleration, Touch, Text, Compose, Clipboard };
    Kind kind = Kind::Pointer;
    // pointer: 0 down, 1 move, 2 up; key: 0 down, 2 up
    int action = 0;
    int button = 0;  // mouse button, or finger id for touches
    bool hasPoint = false;
    Vector2 point;
    Vector3 vector;  // wheel (x, y) and acceleration
    KeyCode code = KeyCode::None;
    TouchPhase phase = TouchPhase::Began;
    std::string text;  // text, composition, clipboard
    int cursor = -1;   // composition: the input method's cursor in code points (-1: at its end)
};

enum KeyModifier : unsigned { kModShift = 1, kModControl = 2, kModAlt = 4, kModCommand = 8 };

// One entry of a frame's keyboard list: a key press, or committed text.
struct KeyboardEvent {
    bool isText = false;
    KeyCode code = KeyCode::None;
    unsigned modifiers = 0;  // KeyModifier bits held when the key went down
    bool repeat = false;     // a held key pressed again (auto-repeat)
    std::string text;        // UTF-8, for text
    bool shift() const { return modifiers & kModShift; }
    // Control, or Command (the shortcut key on a Mac keyboard).
    bool shortcut() const { return modifiers & (kModControl | kModCommand); }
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

    // This frame's key presses and committed texts, in the order they came.
    const std::vector<KeyboardEvent>& keyboardEvents() const { return m_frameKeyboard; }
    // The text committed this frame, all of it.
    const std::string& inputString() const { return m_frameText; }
    // An input method's text not yet committed, as of this frame ("" when none),
    // and its cursor in code points.
    const std::string& compositionString() const { return m_composition; }
    int compositionCursor() const { return m_compositionCursor; }
    unsigned modifiers() const;

    // --- text input wanted (a focused text field): the window turns the
    // system's text input and input method on only then, near `caret`
    // (screen pixels, origin bottom-left).
    void SetTextInputWanted(bool on, Rect caret = {});
    bool textInputWanted() const { return m_textInputWanted; }
    const Rect& textInputCaret() const { return m_textInputCaret; }

    // --- clipboard: internal unless a backend (the window's system
    // clipboard) is set; an empty backend goes back to the internal one.
    std::string GetClipboard();
    void SetClipboard(const std::string& text);
    void SetClipboardBackend(std::function<std::string()> get, std::function<void(const std::string&)> set);

    // --- feeds
    // A down of a key already held is a repeat: no new GetKeyDown, but one
    // more press in keyboardEvents.
    void FeedKey(KeyCode code, bool down);
    // Throws std::invalid_argument for a button outside 0..2.
    void FeedMouseButton(int button, bool down);
    void FeedMousePosition(Vector2 position);
    void FeedScroll(Vector2 delta);
    // A finger's event: Began puts it down, Moved moves it, Ended or Canceled
    // lift it (it is still listed, with that phase, in the frame it lifted).
    void FeedTouch(int fingerId, TouchPhase phase, Vector2 position);
    void FeedAcceleration(Vector3 acceleration);
    // Text typed and committed (UTF-8); it also ends any composition.
    void FeedText(const std::string& text);
    // The input method's text in progress ("" ends it) and its cursor (-1: at its end).
    void FeedComposition(const std::string& text, int cursor = -1);
    // Any of the above, by kind.
    void Feed(const InputEvent& event);

    // Listeners of what comes from outside the frame: the window's feeds
    // (between frames) and a timed script's (at the frame's input step), each
    // with the frame that sees it; also each read of a system clipboard
    // (Kind::Clipboard, the frame reading it). Feeds from inside a frame (a
    // script calling CS.Input.Feed...) are left out: a replay makes them again.
    using FeedListener = std::function<void(const InputEvent& event, std::int64_t frame)>;
    std::uint64_t AddFeedListener(FeedListener listener);
    void RemoveFeedListener(std::uint64_t id);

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

    void Notify(const InputEvent& event);
    void PressKey(KeyCode code, bool repeat);

    Engine& m_engine;
    std::uint64_t m_hook = 0;
    bool m_playingScript = false;
    std::vector<std::pair<std::uint64_t, FeedListener>> m_feedListeners;
    std::uint64_t m_nextListener = 0;
    std::vector<KeyboardEvent> m_pendingKeyboard, m_frameKeyboard;
    std::string m_frameText;
    std::string m_pendingComposition, m_composition;
    int m_pendingCompositionCursor = -1, m_compositionCursor = -1;
    bool m_textInputWanted = false;
    Rect m_textInputCaret;
    std::string m_clipboard;
    std::function<std::string()> m_clipboardGet;
    std::function<void(const std::string&)> m_clipboardSet;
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
