#include "platform/console/console.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/common.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/scene/engine.h"

namespace ardel::Kiv {

using engine::Color;
using engine::LogType;

namespace {

// No-break spaces (U+00A0) keep each hint on one line in the tooltip.
constexpr const char* kClearHint = "Clear\u00a0the\u00a0contents\u00a0of\u00a0the\u00a0console.";
constexpr const char* kCollapseHint = "Hide\u00a0repeated\u00a0messages.";

std::string_view TrimNul(std::string_view s) {
    while (!s.empty() && s.front() == '\0') s.remove_prefix(1);
    while (!s.empty() && s.back() == '\0') s.remove_suffix(1);
    return s;
}

bool ShowsStackTrace(LogType type) { return type == LogType::Error || type == LogType::Exception; }

// A cached line: the message, and the stack trace under it when there is one.
std::string CachedText(const Console::Log& log) {
    if (log.stackTrace.empty()) return log.message;
    return log.message + "\n" + log.stackTrace;
}

}  // namespace

bool Console::IsOn = true;
std::int32_t Console::maxLogs = 1000;
std::vector<Console::Log> Console::s_logs;
bool Console::m_isVisible = false;
std::map<LogType, Color> Console::s_logTypeColors = {
    {LogType::Error, Color{1, 0, 0, 1}},
    {LogType::Assert, Color{1, 1, 1, 1}},
    {LogType::Warning, Color{1, 0.92156863f, 0.015686275f, 1}},
    {LogType::Log, Color{1, 1, 1, 1}},
    {LogType::Exception, Color{1, 0, 0, 1}},
};
Console::GuiContent Console::s_clearLabel{"Clear", kClearHint};
Console::GuiContent Console::s_collapseLabel{"Collapse", kCollapseHint};
engine::Handle<Console> Console::s_instance;
std::deque<std::string> Console::s_cachedLines;
std::string Console::s_cachedBuilder;

// What the log listener shares with other threads: lines logged off the main
// thread are posted to the engine's queue while the console still listens.
struct Console::Relay {
    std::mutex lock;  // guards listening and engine
    bool listening = true;
    engine::Engine* engine = nullptr;
    engine::Handle<Console> console;
    std::thread::id mainThread;
};

Console::Console() {
    int width = 1280, height = 720;
    if (auto* e = engine::Engine::CurrentOrNull()) {
        width = e->screenWidth();
        height = e->screenHeight();
    }
    m_windowRect = engine::Rect{5, 5, static_cast<float>(width - 10), static_cast<float>(height - 10)};
}

Console::~Console() = default;

Console* Console::GetInstance() {
    if (auto* live = s_instance.get()) return live;
    auto* console = dynamic_cast<Console*>(Common::AddArdelNode("Console", "Kiv.Console"));
    if (!console) throw std::logic_error("Kiv.Console is registered as another class");
    // Awake has made it the instance unless another console was already alive.
    if (!s_instance.get()) s_instance = engine::Handle<Console>(console);
    return s_instance.get();
}

void Console::AddLog(std::string_view message, std::string_view stackTrace, LogType type, std::int32_t /*moduleType*/) {
    if (m_isVisible) return;
    GetInstance()->HandleLog(message, stackTrace, type);
}

void Console::HandleLog(std::string_view message, std::string_view stackTrace, LogType type) {
    // The report keeps what went wrong even while the window hides new lines.
    if (type == LogType::Error || type == LogType::Assert || type == LogType::Exception) {
        s_cachedLines.push_back(CachedText(Log{std::string(message), std::string(stackTrace), type}));
        while (s_cachedLines.size() > kMaxCachedLines) s_cachedLines.pop_front();
    }
    if (m_isVisible) return;
    s_logs.push_back(Log{std::string(message), std::string(stackTrace), type});
    m_scrollPosition.y = std::numeric_limits<float>::max();
    TrimExcessLogs();
}

void Console::TrimExcessLogs() {
    if (!restrictLogCount) return;
    const std::size_t keep = static_cast<std::size_t>(std::max<std::int32_t>(maxLogs, 0));
    if (s_logs.size() <= keep) return;
    s_logs.erase(s_logs.begin(), s_logs.begin() + static_cast<std::ptrdiff_t>(s_logs.size() - keep));
}

std::string Console::CachedLogString() {
    if (s_cachedLines.empty()) return {};
    s_cachedBuilder.clear();
    s_cachedBuilder.reserve(1000);
    s_cachedBuilder += "#### GameUin:";
    s_cachedBuilder += "####\n";
    for (const std::string& line : s_cachedLines) {
        s_cachedBuilder += TrimNul(line);
        s_cachedBuilder += '\n';
    }
    return s_cachedBuilder;
}

void Console::ClearCachedLogs() { s_cachedLines.clear(); }

std::string Console::DisplayText(const Log& log) {
    if (!ShowsStackTrace(log.type)) return log.message;
    return log.message + "\n" + log.stackTrace;
}

std::vector<const Console::Log*> Console::VisibleLogs() const {
    std::vector<const Log*> out;
    out.reserve(s_logs.size());
    for (std::size_t i = 0; i < s_logs.size(); ++i) {
        // Only the message is compared, with the record just before (shown or not).
        if (m_isCollapse && i > 0 && s_logs[i].message == s_logs[i - 1].message) continue;
        out.push_back(&s_logs[i]);
    }
    return out;
}

void Console::Awake() {
    if (!s_instance.get()) {
        s_instance = engine::Handle<Console>(this);
    } else if (!isActiveConsole()) {
        engine::Log::Warning("Kiv.Console: another console is alive on '" + s_instance->sceneObject()->path() +
                             "'; this one stays idle while that one lives");
    }
}

void Console::OnEnable() {
    // Every console listens, but only the instance records, toggles and draws:
    // an idle one takes over when GetInstance hands it out later.
    m_relay = std::make_shared<Relay>();
    m_relay->engine = &engine();
    m_relay->console = engine::Handle<Console>(this);
    m_relay->mainThread = std::this_thread::get_id();
    m_logListener = engine::Log::AddListener([relay = m_relay](const engine::LogEntry& entry) {
        if (std::this_thread::get_id() == relay->mainThread) {
            auto* console = relay->console.get();
            if (console && console->isActiveConsole()) console->HandleLog(entry.condition, entry.stackTrace, entry.type);
            return;
        }
        std::lock_guard guard(relay->lock);
        if (!relay->listening) return;
        relay->engine->mainThread().Post([console = relay->console, entry] {
            if (auto* c = console.get(); c && c->isActiveAndEnabled() && c->isActiveConsole()) {
                c->HandleLog(entry.condition, entry.stackTrace, entry.type);
            }
        });
    });
    engine::Handle<Console> self(this);
    m_guiCallback = engine::Gui::Of(engine()).AddCallback(
        [self] {
            if (auto* c = self.get(); c && c->isActiveConsole()) c->OnGui();
        },
        [self] { return self.get() != nullptr; });
}

void Console::OnDisable() {
    if (m_logListener) {
        engine::Log::RemoveListener(m_logListener);
        m_logListener = 0;
    }
    if (m_relay) {
        std::lock_guard guard(m_relay->lock);
        m_relay->listening = false;
    }
    m_relay.reset();
    if (m_guiCallback) {
        engine::Gui::Of(engine()).RemoveCallback(m_guiCallback);
        m_guiCallback = 0;
    }
}

void Console::OnDestroy() {
    if (isActiveConsole()) s_instance = nullptr;
}

void Console::Update() {
    if (!IsOn || !isActiveConsole()) return;
    const engine::Input& input = engine::Input::Of(engine());
    if (input.GetKeyDown(toggleKey) || input.GetKeyDown(toggleKey2)) m_isVisible = !m_isVisible;
    const engine::Vector3 a = input.acceleration();
    // Every frame the device is shaken flips the window, as a long shake does.
    if (shakeToOpen && a.x * a.x + a.y * a.y + a.z * a.z > shakeAcceleration) m_isVisible = !m_isVisible;
}

void Console::OnGui() {
    if (!m_isVisible) return;
    m_windowRect = engine::Gui::Of(engine()).Window(
        kWindowId, kTitle, m_windowRect, [this] { DrawConsoleWindow(kWindowId); },
        enableDrag ? std::optional<engine::Rect>(m_titleBarRect) : std::nullopt);
}

void Console::DrawConsoleWindow(int /*windowID*/) {
    DrawLogsList();
    DrawToolbar();
    // The drag area (the title strip, or none) is handed to the window itself.
}

void Console::DrawLogsList() {
    engine::Gui& gui = engine::Gui::Of(engine());
    const float bar = static_cast<float>(engine().screenWidth()) * 0.05f;
    // The list takes the window's room but one toolbar row below it.
    const float toolbarRow = gui.TitleStrip().height + 8;
    const std::int64_t frame = engine().time().frameCount;
    // The view learns how tall its lines are only by drawing them, so in the
    // first frame it is shown a request for the end is kept for the next.
    const bool firstShown = m_lastDrawnFrame != frame - 1;
    const bool toEnd = m_scrollPosition.y == std::numeric_limits<float>::max();
    m_lastDrawnFrame = frame;
    gui.BeginScrollView(kWindowId, engine::Vector2{0, -toolbarRow}, m_scrollPosition, {bar, bar});
    for (const Log* log : VisibleLogs()) {
        auto colour = s_logTypeColors.find(log->type);
        gui.Label(DisplayText(*log), kFontSize, colour != s_logTypeColors.end() ? colour->second : Color{1, 1, 1, 1});
    }
    m_scrollPosition = gui.EndScrollView();
    if (firstShown && toEnd) m_scrollPosition.y = std::numeric_limits<float>::max();
}

void Console::DrawToolbar() {
    engine::Gui& gui = engine::Gui::Of(engine());
    gui.BeginHorizontal();
    if (gui.Button(s_clearLabel.text, s_clearLabel.tooltip)) s_logs.clear();
    m_clearRect = gui.lastItemRect();
    m_isCollapse = gui.Toggle(s_collapseLabel.text, m_isCollapse, s_collapseLabel.tooltip);
    m_collapseRect = gui.lastItemRect();
    gui.EndHorizontal();
}

}  // namespace ardel::Kiv
