#include "engine/input/input.h"

#include <stdexcept>
#include <string>

#include "engine/input/input_script.h"
#include "engine/scene/engine.h"

namespace ardel::engine {

namespace {
bool Contains(const std::set<KeyCode>& s, KeyCode code) { return s.find(code) != s.end(); }

KeyCode MouseKey(int button) { return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button); }
bool ValidButton(int button) { return button >= 0 && button <= 2; }
}  // namespace

Input::Input(Engine& engine) : m_engine(engine) {
    m_hook = engine.AddFrameHook(FramePhase::Input, [this] { BeginFrame(); });
}

Input::~Input() = default;

Input& Input::Of(Engine& engine) { return engine.Service<Input>(); }

bool Input::GetKey(KeyCode code) const { return Contains(m_held, code); }
bool Input::GetKeyDown(KeyCode code) const { return Contains(m_frameDown, code); }
bool Input::GetKeyUp(KeyCode code) const { return Contains(m_frameUp, code); }
bool Input::GetMouseButton(int button) const { return ValidButton(button) && GetKey(MouseKey(button)); }
bool Input::GetMouseButtonDown(int button) const { return ValidButton(button) && GetKeyDown(MouseKey(button)); }
bool Input::GetMouseButtonUp(int button) const { return ValidButton(button) && GetKeyUp(MouseKey(button)); }

const Touch& Input::GetTouch(int index) const {
    if (index < 0 || index >= touchCount()) {
        throw std::out_of_range("touch " + std::to_string(index) + " of " + std::to_string(touchCount()));
    }
    return m_touches[static_cast<std::size_t>(index)];
}

int Input::screenWidth() const { return m_engine.screenWidth(); }
int Input::screenHeight() const { return m_engine.screenHeight(); }

unsigned Input::modifiers() const {
    unsigned m = 0;
    if (GetKey(KeyCode::LeftShift) || GetKey(KeyCode::RightShift)) m |= kModShift;
    if (GetKey(KeyCode::LeftControl) || GetKey(KeyCode::RightControl)) m |= kModControl;
    if (GetKey(KeyCode::LeftAlt) || GetKey(KeyCode::RightAlt)) m |= kModAlt;
    if (GetKey(KeyCode::LeftCommand) || GetKey(KeyCode::RightCommand)) m |= kModCommand;
    return m;
}

void Input::SetTextInputWanted(bool on, Rect caret) {
    m_textInputWanted = on;
    m_textInputCaret = on ? caret : Rect{};
}

std::string Input::GetClipboard() {
    if (!m_clipboardGet) return m_clipboard;
    std::string text = m_clipboardGet();
    // What the system gave is outside input: a replay needs it.
    InputEvent e;
    e.kind = InputEvent::Kind::Clipboard;
    e.text = text;
    for (auto listeners = m_feedListeners; auto& [id, fn] : listeners) fn(e, m_engine.time().frameCount);
    return text;
}

void Input::SetClipboard(const std::string& text) {
    if (m_clipboardSet) {
        m_clipboardSet(text);
    } else {
        m_clipboard = text;
    }
}

void Input::SetClipboardBackend(std::function<std::string()> get, std::function<void(const std::string&)> set) {
    m_clipboardGet = std::move(get);
    m_clipboardSet = std::move(set);
}

std::uint64_t Input::AddFeedListener(FeedListener listener) {
    m_feedListeners.emplace_back(++m_nextListener, std::move(listener));
    return m_nextListener;
}

void Input::RemoveFeedListener(std::uint64_t id) {
    std::erase_if(m_feedListeners, [id](const auto& p) { return p.first == id; });
}

void Input::Notify(const InputEvent& event) {
    if (m_feedListeners.empty()) return;
    const bool between = !m_engine.inFrame();
    if (!between && !m_playingScript) return;
    const std::int64_t frame = m_engine.time().frameCount + (between ? 1 : 0);
    for (auto listeners = m_feedListeners; auto& [id, fn] : listeners) fn(event, frame);
}

void Input::PressKey(KeyCode code, bool repeat) {
    // Mouse buttons are keys for GetKey, not for typing.
    if (code >= KeyCode::Mouse0 && code <= KeyCode::Mouse2) return;
    KeyboardEvent e;
    e.code = code;
    e.modifiers = modifiers();
    e.repeat = repeat;
    m_pendingKeyboard.push_back(std::move(e));
}

void Input::FeedKey(KeyCode code, bool down) {
    if (down) {
        // A repeat of a held key is not a new press, but it types once more.
        const bool fresh = m_held.insert(code).second;
        if (fresh) m_pendingDown.insert(code);
        PressKey(code, !fresh);
    } else if (m_held.erase(code)) {
        m_pendingUp.insert(code);
    }
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.action = down ? 0 : 2;
    e.code = code;
    Notify(e);
}

void Input::FeedMouseButton(int button, bool down) {
    if (!ValidButton(button)) {
        throw std::invalid_argument("mouse button " + std::to_string(button) + " is not 0, 1 or 2");
    }
    m_mousePresent = true;
    if (down) {
        if (m_held.insert(MouseKey(button)).second) m_pendingDown.insert(MouseKey(button));
    } else if (m_held.erase(MouseKey(button))) {
        m_pendingUp.insert(MouseKey(button));
    }
    InputEvent e;
    e.kind = InputEvent::Kind::Pointer;
    e.action = down ? 0 : 2;
    e.button = button;
    Notify(e);
}

void Input::FeedMousePosition(Vector2 position) {
    m_mousePresent = true;
    m_mousePosition = position;
    InputEvent e;
    e.kind = InputEvent::Kind::Pointer;
    e.action = 1;
    e.hasPoint = true;
    e.point = position;
    Notify(e);
}

void Input::FeedScroll(Vector2 delta) {
    m_pendingScroll.x += delta.x;
    m_pendingScroll.y += delta.y;
    InputEvent e;
    e.kind = InputEvent::Kind::Wheel;
    e.vector = {delta.x, delta.y, 0};
    Notify(e);
}

void Input::FeedTouch(int fingerId, TouchPhase phase, Vector2 position) {
    m_pendingTouches.push_back({fingerId, phase, position});
    InputEvent e;
    e.kind = InputEvent::Kind::Touch;
    e.button = fingerId;
    e.phase = phase;
    e.hasPoint = true;
    e.point = position;
    Notify(e);
}

void Input::FeedAcceleration(Vector3 acceleration) {
    m_acceleration = acceleration;
    InputEvent e;
    e.kind = InputEvent::Kind::Acceleration;
    e.vector = acceleration;
    Notify(e);
}

void Input::FeedText(const std::string& text) {
    if (!text.empty()) {
        KeyboardEvent k;
        k.isText = true;
        k.text = text;
        m_pendingKeyboard.push_back(std::move(k));
    }
    m_pendingComposition.clear();
    m_pendingCompositionCursor = -1;
    InputEvent e;
    e.kind = InputEvent::Kind::Text;
    e.text = text;
    Notify(e);
}

void Input::FeedComposition(const std::string& text, int cursor) {
    m_pendingComposition = text;
    m_pendingCompositionCursor = text.empty() ? -1 : cursor;
    InputEvent e;
    e.kind = InputEvent::Kind::Compose;
    e.text = text;
    e.cursor = m_pendingCompositionCursor;
    Notify(e);
}

void Input::Feed(const InputEvent& e) {
    using Kind = InputEvent::Kind;
    switch (e.kind) {
        case Kind::Pointer:
            if (e.hasPoint) FeedMousePosition(e.point);
            if (e.action != 1) FeedMouseButton(e.button, e.action == 0);
            break;
        case Kind::Key:
            FeedKey(e.code, e.action != 2);
            // A press: down and up in one frame.
            if (e.action == 1) FeedKey(e.code, false);
            break;
        case Kind::Wheel: FeedScroll({e.vector.x, e.vector.y}); break;
        case Kind::Acceleration: FeedAcceleration(e.vector); break;
        case Kind::Touch: FeedTouch(e.button, e.phase, e.point); break;
        case Kind::Text: FeedText(e.text); break;
        case Kind::Compose: FeedComposition(e.text, e.cursor); break;
        case Kind::Clipboard: SetClipboard(e.text); break;
    }
}

void Input::SetScript(std::unique_ptr<InputScript> script) { m_script = std::move(script); }

void Input::BeginFrame() {
    ++m_frames;
    if (m_script) {
        m_playingScript = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_playingScript};
        m_script->PlayDue(*this, m_engine.time().frameCount, m_engine.time().unscaledTime);
    }
    m_frameKeyboard = std::move(m_pendingKeyboard);
    m_pendingKeyboard.clear();
    m_frameText.clear();
    for (const auto& k : m_frameKeyboard) {
        if (k.isText) m_frameText += k.text;
    }
    m_composition = m_pendingComposition;
    m_compositionCursor = m_pendingCompositionCursor;

    m_frameDown = std::move(m_pendingDown);
    m_frameUp = std::move(m_pendingUp);
    m_pendingDown.clear();
    m_pendingUp.clear();
    m_frameScroll = m_pendingScroll;
    m_pendingScroll = {};

    // Fingers lifted last frame go; the rest stand still unless told otherwise.
    std::erase_if(m_touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : m_touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    for (const auto& e : m_pendingTouches) {
        Touch* t = nullptr;
        for (auto& existing : m_touches) {
            if (existing.fingerId == e.fingerId) t = &existing;
        }
        if (e.phase == TouchPhase::Began) {
            if (!t) t = &m_touches.emplace_back();
            *t = {e.fingerId, e.position, {}, TouchPhase::Began};
            continue;
        }
        if (!t) continue;  // a finger that never went down
        t->deltaPosition.x += e.position.x - t->position.x;
        t->deltaPosition.y += e.position.y - t->position.y;
        t->position = e.position;
        if (e.phase == TouchPhase::Moved) {
            if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        } else if (e.phase != TouchPhase::Stationary) {
            t->phase = e.phase;
        }
    }
    m_pendingTouches.clear();
}

}  // namespace ardel::engine
