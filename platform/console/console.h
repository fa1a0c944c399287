#pragma once
// The in-game log console: captures every line written through the engine's
// log while it is enabled, keeps the newest maxLogs of them and shows them in
// an immediate-mode GUI window that the toggle keys or a shake of the device
// open and close. Lives on the node "Console" under the scene root.
//
// Lines are recorded on the main thread only: a line logged on another
// thread (an HTTP worker, a socket's I/O thread) is handed to the engine's
// main-thread queue and recorded when the frame drains it.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/math.h"
#include "engine/input/key_code.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace ardel::Kiv {

class Console : public engine::Component {
public:
    using LogType = engine::LogType;

    // One captured line.
    struct Log {
        std::string message;
        std::string stackTrace;
        LogType type = LogType::Log;
    };

    // What a button or toggle shows, and the hint shown while the mouse is over it.
    struct GuiContent {
        std::string text;
        std::string tooltip;
    };

    static constexpr int kWindowId = 3927;
    static constexpr std::string_view kTitle = "Console";
    static constexpr float kFontSize = 30;
    // How many lines CachedLogString keeps.
    static constexpr std::size_t kMaxCachedLines = 100;

    // --- statics, shared by every instance
    static bool IsOn;                 // master switch of the open/close gestures
    static std::int32_t maxLogs;      // the most lines kept when restrictLogCount is set
    static std::vector<Log> s_logs;   // captured lines, oldest first
    static bool m_isVisible;          // whether the window is shown
    static std::map<LogType, engine::Color> s_logTypeColors;
    static GuiContent s_clearLabel;
    static GuiContent s_collapseLabel;
    static engine::Handle<Console> s_instance;

    // --- instance fields
    engine::KeyCode toggleKey = engine::KeyCode::BackQuote;
    engine::KeyCode toggleKey2 = engine::KeyCode::Escape;
    bool shakeToOpen = true;
    float shakeAcceleration = 4;  // compared with the squared length of the acceleration
    bool restrictLogCount = true;
    bool enableDrag = false;
    engine::Vector2 m_scrollPosition;
    bool m_isCollapse = false;
    engine::Rect m_titleBarRect{0, 0, 10000, 20};
    engine::Rect m_windowRect;  // the screen less a margin of 5, at construction

    Console();
    ~Console() override;

    // The console, created under the scene root on first use (and again once
    // the kept one was destroyed). Throws as Common::AddArdelNode does.
    static Console* GetInstance();
    // Records one line through the console (created if needed); dropped while
    // the window is shown. moduleType is accepted and not used.
    static void AddLog(std::string_view message, std::string_view stackTrace, LogType type,
                       std::int32_t moduleType = 0);
    // The cached report: "#### GameUin:####\n" and each cached line with a
    // line feed; empty while nothing is cached (docs/console.md).
    static std::string CachedLogString();
    static void ClearCachedLogs();

    // Records one line (what the console subscribes to the engine's log).
    void HandleLog(std::string_view message, std::string_view stackTrace, LogType type);

    // The text a record shows: the message, and under it the stack trace for
    // errors and exceptions.
    static std::string DisplayText(const Log& log);
    // The records the window lists, after collapse.
    std::vector<const Log*> VisibleLogs() const;
    // Whether this is the console that records, toggles and draws: the first
    // one alive, or the one GetInstance handed out after it went. Another one
    // stays idle meanwhile, so lines are not recorded twice.
    bool isActiveConsole() const { return s_instance.get() == this; }
    // Where the last drawn frame put the toolbar's widgets (GUI coordinates).
    engine::Rect clearButtonRect() const { return m_clearRect; }
    engine::Rect collapseToggleRect() const { return m_collapseRect; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void TrimExcessLogs();
    void DrawConsoleWindow(int windowID);
    void DrawLogsList();
    void DrawToolbar();
    void OnGui();

    struct Relay;
    std::shared_ptr<Relay> m_relay;
    std::uint64_t m_logListener = 0;
    std::uint64_t m_guiCallback = 0;
    engine::Rect m_clearRect, m_collapseRect;
    std::int64_t m_lastDrawnFrame = -2;

    static std::deque<std::string> s_cachedLines;
    static std::string s_cachedBuilder;
};

}  // namespace ardel::Kiv
