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

void Input::FeedKey(KeyCode code, bool down) {
    if (down) {
        // A repeat of a held key is not a new press.
        if (m_held.insert(code).second) m_pendingDown.insert(code);
    } else if (m_held.erase(code)) {
        m_pendingUp.insert(code);
    }
}

void Input::FeedMouseButton(int button, bool down) {
    if (!ValidButton(button)) {
        throw std::invalid_argument("mouse button " + std::to_string(button) + " is not 0, 1 or 2");
    }
    m_mousePresent = true;
    FeedKey(MouseKey(button), down);
}

void Input::FeedMousePosition(Vector2 position) {
    m_mousePresent = true;
    m_mousePosition = position;
}

void Input::FeedScroll(Vector2 delta) {
    m_pendingScroll.x += delta.x;
    m_pendingScroll.y += delta.y;
}

void Input::FeedTouch(int fingerId, TouchPhase phase, Vector2 position) {
    m_pendingTouches.push_back({fingerId, phase, position});
}

void Input::SetScript(std::unique_ptr<InputScript> script) { m_script = std::move(script); }

void Input::BeginFrame() {
    ++m_frames;
    if (m_script) m_script->PlayDue(*this, m_engine.time().frameCount, m_engine.time().unscaledTime);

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
