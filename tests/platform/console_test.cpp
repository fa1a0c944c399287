// The in-game console: what it captures from the engine's log, the cap, the
// toggle keys and the shake, and the window driven by scripted pointer input
// (Clear, Collapse, dragging), checked in the rendered frame.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/kiv_log.h"
#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/render/frame_renderer.h"
#include "engine/scene/engine.h"
#include "platform/console/console.h"

namespace ardel::Kiv {
namespace {

using engine::Color;
using engine::Input;
using engine::KeyCode;
using engine::LogType;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
namespace render = engine::render;
using render::Rgba8;

// The window rectangle and the pixel ranges searched below derive from this size: with a margin of
// 5 the window is 630 by 470.
constexpr int kW = 640, kH = 480;

// Process-wide statics back to how a fresh process has them.
void ResetConsoleStatics() {
    Console::s_logs.clear();
    Console::m_isVisible = false;
    // The toggle test ends on a case that switches this off, which would make later tests ignore
    // keys and shakes.
    Console::IsOn = true;
    Console::maxLogs = 1000;
    // The pointer belongs to the engine of one test, so the next test must not start with it.
    Console::s_instance = nullptr;
    Console::ClearCachedLogs();
}

// Takes the pointers VisibleLogs returns, so a test can compare what the window lists; the
// overload below reads everything recorded, including lines that collapsing hides.
std::vector<std::string> Messages(const std::vector<const Console::Log*>& logs) {
    std::vector<std::string> out;
    for (const auto* l : logs) out.push_back(l->message);
    return out;
}
std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& l : Console::s_logs) out.push_back(l.message);
    return out;
}

// Gives each test a fresh engine with a root object and scripted input, so a test feeds keys,
// pointer or acceleration, ticks, and then looks at the console's statics or the rendered image.
// Input takes effect only in a tick, which is why the helpers pair each feed with one.
class ConsoleTest : public ::testing::Test {
public:
    ConsoleTest() {
        ResetConsoleStatics();
        engine.SetScreenSize(kW, kH);
        // GetInstance throws when there is no such root, so it is created before any test asks for
        // a console.
        root = engine.CreateObject("Ardel");
        // Keep the test's output quiet; the log event still reaches listeners.
        engine::Log::SetSink([](const engine::LogEntry&) {});
    }
    // This body runs before the members are destroyed, so the statics are reset while the engine
    // is still alive.
    ~ConsoleTest() override {
        engine::Log::SetSink({});
        ResetConsoleStatics();
    }

    // Creates the console when there is none. Several tests call it only for that, so that a
    // console is listening before the first engine log line.
    Console& console() { return *Console::GetInstance(); }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Tick();
    }
    // Takes two frames, key down and key up. The release lets a second Press of the same key count
    // as a new press and flip the window back.
    void Press(KeyCode key) {
        input.FeedKey(key, true);
        Tick();
        input.FeedKey(key, false);
        Tick();
    }
    // GUI points are top-down, the input bottom-up.
    void MoveTo(Vector2 at) { input.FeedMousePosition({at.x, kH - at.y}); }
    // Button down and up fall in separate frames at the same point, so the widget sees a whole
    // click.
    void Click(Vector2 at) {
        MoveTo(at);
        input.FeedMouseButton(0, true);
        Tick();
        input.FeedMouseButton(0, false);
        Tick();
    }
    // Does not advance the engine: input fed since the last Tick has not been handled in the
    // image.
    const render::Image& Render() { return render::FrameRenderer::Of(engine).Render(); }

    engine::Engine engine{std::make_unique<engine::FixedClock>(1.0 / 60)};
    // Bound to the engine above, so it must stay declared after it.
    Input& input = Input::Of(engine);
    engine::SceneObject* root = nullptr;
};

TEST_F(ConsoleTest, GetInstanceAndAddLogCreateOneConsoleUnderTheRootAndAgainAfterItWasDestroyed) {
    // No console exists yet; AddLog has to create one before it can store the line.
    Console::AddLog("first", "", LogType::Log);
    Console* c = Console::s_instance.get();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->sceneObject(), root->Find("Console"));
    EXPECT_EQ(Console::GetInstance(), c);
    EXPECT_EQ(Messages(), std::vector<std::string>{"first"});
    // The window fills the screen but a margin of 5.
    EXPECT_EQ(c->m_windowRect, (Rect{5, 5, kW - 10, kH - 10}));

    engine.DestroyImmediate(c->sceneObject());
    Console* again = Console::GetInstance();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->destroyed());
    EXPECT_EQ(again->sceneObject(), root->Find("Console"));
    // The lines belong to the process, not to an instance.
    EXPECT_EQ(Messages(), std::vector<std::string>{"first"});

    // With the root gone there is nowhere to put a new console. The instance pointer is cleared
    // too, so both calls have to look for the root and throw.
    engine.DestroyImmediate(root);
    Console::s_instance = nullptr;
    EXPECT_THROW(Console::GetInstance(), std::exception);
    EXPECT_THROW(Console::AddLog("x", "", LogType::Log), std::exception);
}

TEST_F(ConsoleTest, CapturesEveryEngineLogLineWithTypeAndStackTraceWhileEnabled) {
    Console& c = console();
    Console::s_logs.clear();
    engine::Log::Info("info");
    engine::Log::Warning("warning");
    engine::Log::Error("error", "at a()\nat b()");
    engine::Log::Exception(engine::TracedError("thrown", "at c()"));
    // This is the facade in ardel::Kiv, not engine::Log. Its line arrives through the same capture
    // but with text in front of the message, so only the ending is compared.
    Log::Waring("facade", "Mod");
    ASSERT_EQ(Console::s_logs.size(), 5u);
    const Console::Log expected[] = {{"info", "", LogType::Log},
                                     {"warning", "", LogType::Warning},
                                     {"error", "at a()\nat b()", LogType::Error},
                                     {"thrown", "at c()", LogType::Exception}};
    // Covers the four direct engine lines; the facade's line at index 4 is checked separately
    // below.
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& got = Console::s_logs[i];
        EXPECT_EQ(got.message, expected[i].message);
        EXPECT_EQ(got.stackTrace, expected[i].stackTrace);
        EXPECT_EQ(got.type, expected[i].type);
    }
    EXPECT_EQ(Console::s_logs[4].type, LogType::Warning);
    EXPECT_TRUE(Console::s_logs[4].message.ends_with("[Mod]facade"));

    c.SetEnabled(false);
    engine::Log::Info("while disabled");
    c.SetEnabled(true);
    engine::Log::Info("enabled again");
    EXPECT_EQ(Console::s_logs.back().message, "enabled again");
    // The entry before the last is still the facade's warning. Had "while disabled" been recorded,
    // it would stand here with type Log.
    EXPECT_EQ(Console::s_logs[Console::s_logs.size() - 2].type, LogType::Warning);
}

TEST_F(ConsoleTest, KeepsTheNewestMaxLogsOnlyWhileRestricted) {
    struct Case {
        const char* name;
        bool restrict;
        int maxLogs;
        int lines;
        std::size_t kept;
        std::string oldest;
    };
    const Case cases[] = {
        {"1001 lines, default cap", true, 1000, 1001, 1000, "line 1"},
        {"exactly the cap", true, 1000, 1000, 1000, "line 0"},
        {"unrestricted", false, 1000, 1001, 1001, "line 0"},
        {"small cap", true, 3, 10, 3, "line 7"},
    };
    Console& c = console();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The same console serves all cases, so the list must be emptied before the cap and the
        // restriction change.
        Console::s_logs.clear();
        Console::maxLogs = k.maxLogs;
        c.restrictLogCount = k.restrict;
        for (int i = 0; i < k.lines; ++i) Console::AddLog("line " + std::to_string(i), "", LogType::Log);
        ASSERT_EQ(Console::s_logs.size(), k.kept);
        EXPECT_EQ(Console::s_logs.front().message, k.oldest);
        EXPECT_EQ(Console::s_logs.back().message, "line " + std::to_string(k.lines - 1));
    }
}

TEST_F(ConsoleTest, ToggleKeysAndShakeFlipTheWindowWhileIsOn) {
    struct Case {
        const char* name;
        bool isOn;
        bool shakeToOpen;
        std::vector<KeyCode> keys;  // pressed one per frame
        Vector3 acceleration;       // held for `shakeFrames` frames
        int shakeFrames;
        bool visible;
    };
    // A shake counts when the squared length of the acceleration exceeds the threshold: {3, 0, 0}
    // gives 9 and flips, {2, 0, 0} gives exactly 4 and does not. It flips again in each frame it
    // lasts, so three frames end visible and two end hidden, whereas a key flips once per press.
    const Case cases[] = {
        {"back-quote", true, true, {KeyCode::BackQuote}, {}, 0, true},
        {"escape", true, true, {KeyCode::Escape}, {}, 0, true},
        {"back-quote then escape", true, true, {KeyCode::BackQuote, KeyCode::Escape}, {}, 0, false},
        {"another key", true, true, {KeyCode::Space}, {}, 0, false},
        {"keys while off", false, true, {KeyCode::BackQuote}, {}, 0, false},
        {"one frame of shake", true, true, {}, {3, 0, 0}, 1, true},
        {"three frames of shake flip thrice", true, true, {}, {0, 0, -3}, 3, true},
        {"two frames of shake flip twice", true, true, {}, {0, 3, 0}, 2, false},
        {"squared length 4 is no shake", true, true, {}, {2, 0, 0}, 1, false},
        {"shake switched off", true, false, {}, {3, 0, 0}, 1, false},
        {"shake while off", false, true, {}, {3, 0, 0}, 1, false},
    };
    Console& c = console();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Console::m_isVisible = false;
        Console::IsOn = k.isOn;
        c.shakeToOpen = k.shakeToOpen;
        for (KeyCode key : k.keys) Press(key);
        input.FeedAcceleration(k.acceleration);
        // With shakeFrames at 0 no frame runs here, so the key cases never see an acceleration.
        Tick(k.shakeFrames);
        // Goes back to rest and runs one more frame, so that a flip still to come would show in
        // the check and no shake reaches the next case.
        input.FeedAcceleration({});
        Tick();
        EXPECT_EQ(Console::m_isVisible, k.visible);
    }
}

TEST_F(ConsoleTest, LinesWrittenWhileTheWindowIsShownAreNeverRecorded) {
    Console& c = console();
    Console::s_logs.clear();
    engine::Log::Info("before");
    Press(KeyCode::BackQuote);
    ASSERT_TRUE(Console::m_isVisible);
    // Both ways in are tried, the engine's log and a direct AddLog; each must drop its line while
    // the window is visible.
    engine::Log::Error("while shown");
    Console::AddLog("added while shown", "", LogType::Warning);
    Press(KeyCode::BackQuote);
    ASSERT_FALSE(Console::m_isVisible);
    engine::Log::Info("after");
    // Hiding the window resumes recording but does not bring back the two dropped lines.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(Messages(c.VisibleLogs()), (std::vector<std::string>{"before", "after"}));
}

TEST_F(ConsoleTest, CollapseHidesALineRepeatingTheOneBefore) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> shown;
    };
    // A line is compared with the one directly before it, not with all earlier ones, so the last A
    // of A A B A is shown again after B.
    const Case cases[] = {
        {"A A B A", {"A", "A", "B", "A"}, {"A", "B", "A"}},
        {"A A A", {"A", "A", "A"}, {"A"}},
        {"A B", {"A", "B"}, {"A", "B"}},
    };
    Console& c = console();
    c.m_isCollapse = true;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Console::s_logs.clear();
        for (const auto& l : k.lines) Console::AddLog(l, "", LogType::Log);
        EXPECT_EQ(Messages(c.VisibleLogs()), k.shown);
    }
    // Type and stack trace are not compared.
    Console::s_logs.clear();
    Console::AddLog("same", "", LogType::Log);
    Console::AddLog("same", "trace", LogType::Error);
    EXPECT_EQ(c.VisibleLogs().size(), 1u);
    // Collapsing filters only what VisibleLogs returns. Both records are still stored, so
    // switching it off shows two lines again.
    c.m_isCollapse = false;
    EXPECT_EQ(c.VisibleLogs().size(), 2u);
}

// Rows of the image whose pixels in the list's columns match.
template <class Pred>
std::vector<int> RowsWith(const render::Image& image, int x0, int x1, int y0, int y1, Pred pred) {
    // The ranges are half-open. A row is added at its first matching pixel and rows are visited
    // downwards, so front() is the topmost match and back() the lowest.
    std::vector<int> rows;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (pred(image.At(x, y))) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}
// The three tests cannot overlap: red needs green below 60 where yellow needs it above 170, and
// white needs blue above 200 where the other two need it below 60. The gaps leave out the dim edge
// pixels of blended glyphs.
bool IsRed(Rgba8 p) { return p[0] > 180 && p[1] < 60 && p[2] < 60; }
bool IsYellow(Rgba8 p) { return p[0] > 180 && p[1] > 170 && p[2] < 60; }
bool IsWhite(Rgba8 p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

TEST_F(ConsoleTest, WindowShowsEachTypeInItsColourWithTheStackTraceUnderErrorsOnly) {
    console();
    Console::s_logs.clear();
    Console::AddLog("an error line", "at the error's caller", LogType::Error);
    Console::AddLog("a warning line", "at the warning's caller", LogType::Warning);
    Console::AddLog("an info line", "at the info's caller", LogType::Log);
    Tick();
    // Lines are already stored and a frame has run, so red pixels here could only come from a
    // window drawn while hidden.
    const render::Image& hidden = Render();
    EXPECT_TRUE(RowsWith(hidden, 0, kW, 0, kH, IsRed).empty()) << "drawn while hidden";

    Press(KeyCode::BackQuote);
    const render::Image& image = Render();
    // The list's text columns: inside the window, left of the scroll bar.
    const int x0 = 10, x1 = kW - 60, y0 = 30, y1 = kH - 40;
    // Each colour stands for one log type, so the rows where it appears show where that entry lies
    // in the list.
    const auto red = RowsWith(image, x0, x1, y0, y1, IsRed);
    const auto yellow = RowsWith(image, x0, x1, y0, y1, IsYellow);
    const auto white = RowsWith(image, x0, x1, y0, y1, IsWhite);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(yellow.empty());
    ASSERT_FALSE(white.empty());
    // In order, top to bottom.
    EXPECT_LT(red.back(), yellow.front());
    EXPECT_LT(yellow.back(), white.front());
    // Font size 30: a line's glyphs span well over the default size's 16 rows;
    // the error spans two lines (message and stack trace), the warning one.
    const int redSpan = red.back() - red.front() + 1;
    // Both ends count, hence the + 1: rows 40 to 69 make a span of 30.
    const int yellowSpan = yellow.back() - yellow.front() + 1;
    EXPECT_GT(yellowSpan, 20);
    // The warning has a stack trace too; drawing it would add a second line of text and push the
    // span past this limit.
    EXPECT_LT(yellowSpan, 40);
    EXPECT_GT(redSpan, yellowSpan + 15);
    EXPECT_LT(redSpan, 80);
}

TEST_F(ConsoleTest, ListIsScrolledToItsEndWhenShown) {
    console();
    Console::s_logs.clear();
    // Sixty lines at font size 30 are far taller than the 480-pixel screen, so the last one is in
    // view only if the list is scrolled.
    for (int i = 0; i < 60; ++i) Console::AddLog("white line " + std::to_string(i), "", LogType::Log);
    Console::AddLog("the newest line", "", LogType::Warning);
    // Adding a line sets the position to the largest float, which asks for the end without knowing
    // the content's height.
    EXPECT_EQ(console().m_scrollPosition.y, FLT_MAX);
    Press(KeyCode::BackQuote);
    const render::Image& image = Render();
    const auto yellow = RowsWith(image, 10, kW - 60, 30, kH - 40, IsYellow);
    ASSERT_FALSE(yellow.empty()) << "the newest line is out of view";
    // The only yellow line is the last entry, so in a list scrolled to its end it lies in the
    // lower half.
    EXPECT_GT(yellow.front(), kH / 2);
    // The position the view reports is kept (the user's scrolling stays).
    EXPECT_GT(console().m_scrollPosition.y, 1000);
    // Drawing has replaced the request with a real offset; if FLT_MAX stayed, the list would jump
    // to the end again whenever the user scrolled up.
    EXPECT_LT(console().m_scrollPosition.y, FLT_MAX);
}

TEST_F(ConsoleTest, ClearButtonEmptiesTheListAndTheNextLineScrollsToTheEnd) {
    Console& c = console();
    for (int i = 0; i < 5; ++i) Console::AddLog("line", "", LogType::Log);
    Press(KeyCode::BackQuote);
    // Read after the window has been shown for a frame, so the rectangle is the one the toolbar
    // was laid out with; the width check below rejects an empty one.
    const Rect clear = c.clearButtonRect();
    ASSERT_GT(clear.width, 10);
    ASSERT_GT(clear.y, kH / 2) << "the toolbar is under the list";
    Click(clear.center());
    EXPECT_TRUE(Console::s_logs.empty());
    Tick();
    const render::Image& image = Render();
    // The search stops 4 pixels above the button, which keeps the toolbar's own labels out of the
    // count.
    EXPECT_TRUE(RowsWith(image, 10, kW - 60, 30, static_cast<int>(clear.y) - 4, IsWhite).empty());

    // Hides the window first, because a line logged while it is shown is not recorded and would
    // not move the scroll position.
    Press(KeyCode::BackQuote);
    // Any position short of the end will do; the next line has to replace it with the request for
    // the end.
    c.m_scrollPosition = {0, 12};
    engine::Log::Info("next");
    EXPECT_EQ(c.m_scrollPosition.y, FLT_MAX);
    EXPECT_EQ(Messages(), std::vector<std::string>{"next"});
}

TEST_F(ConsoleTest, CollapseToggleClickedOnAndOff) {
    Console& c = console();
    Console::s_logs.clear();
    // Four records of which one repeats its predecessor, so the two toggle states give different
    // counts, 3 and 4.
    for (const char* l : {"A", "A", "B", "A"}) Console::AddLog(l, "", LogType::Log);
    Press(KeyCode::BackQuote);
    const Rect toggle = c.collapseToggleRect();
    ASSERT_GT(toggle.x, c.clearButtonRect().xMax()) << "the toggle sits right of the button";
    Click(toggle.center());
    EXPECT_TRUE(c.m_isCollapse);
    EXPECT_EQ(Messages(c.VisibleLogs()), (std::vector<std::string>{"A", "B", "A"}));
    // The same rectangle is clicked again: the toggle must not move when the list gets shorter.
    Click(toggle.center());
    EXPECT_FALSE(c.m_isCollapse);
    EXPECT_EQ(c.VisibleLogs().size(), 4u);
}

TEST_F(ConsoleTest, HintShowsWhileTheMouseIsOverItsWidget) {
    Console& c = console();
    Console::s_logs.clear();
    Press(KeyCode::BackQuote);
    const Rect clear = c.clearButtonRect();
    const Rect toggle = c.collapseToggleRect();
    // White text below the title bar and right of the toolbar's widgets: a tooltip.
    auto tooltipPixels = [&] {
        const render::Image& image = Render();
        int n = 0;
        for (int y = 30; y < kH; ++y) {
            // Counting starts 2 pixels right of the toggle, so neither widget's label is included.
            // The list was emptied above and adds no white text of its own.
            for (int x = static_cast<int>(toggle.xMax()) + 2; x < kW; ++x) n += IsWhite(image.At(x, y));
        }
        return n;
    };
    // A point in the empty list, away from both widgets, gives the baseline of zero that the hover
    // counts are compared with.
    MoveTo({kW / 2.0f, kH / 3.0f});
    Tick();
    EXPECT_EQ(tooltipPixels(), 0);
    MoveTo(clear.center());
    Tick(2);
    EXPECT_GT(tooltipPixels(), 100);
    MoveTo(toggle.center());
    Tick(2);
    EXPECT_GT(tooltipPixels(), 100);
    MoveTo({kW / 2.0f, kH / 3.0f});
    Tick(2);
    EXPECT_EQ(tooltipPixels(), 0);
}

TEST_F(ConsoleTest, TitleStripDragsTheWindowOnlyWithEnableDrag) {
    struct Case {
        const char* name;
        bool enableDrag;
        Vector2 moved;
    };
    // The expected move is the whole pointer path, from (200, 12) to (230, 52), which is 30 right
    // and 40 down.
    const Case cases[] = {{"drag on", true, {30, 40}}, {"drag off", false, {0, 0}}};
    Console& c = console();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Console::m_isVisible = true;
        c.enableDrag = k.enableDrag;
        // Put back for each case, since the drag of the first one has moved the window.
        c.m_windowRect = Rect{5, 5, 400, 300};
        Tick();
        // The window's top edge is at 5, so y = 12 is 7 pixels into the title strip.
        MoveTo({200, 12});
        input.FeedMouseButton(0, true);
        Tick();
        // The path is split into two steps of (15, 20), so a drag that followed only one of the
        // steps would end in the wrong place.
        MoveTo({215, 32});
        Tick();
        MoveTo({230, 52});
        Tick();
        input.FeedMouseButton(0, false);
        Tick();
        EXPECT_EQ(c.m_windowRect, (Rect{5 + k.moved.x, 5 + k.moved.y, 400, 300}));
    }
}

TEST_F(ConsoleTest, ASecondConsoleStaysIdleSoLinesAndKeysCountOnceUntilItTakesOver) {
    // This console sits outside the root and still becomes the instance when it is added;
    // GetInstance must return it and not create another.
    auto* first = engine.CreateObject("elsewhere")->AddComponent<Console>();
    ASSERT_EQ(Console::GetInstance(), first);
    // A console on the service node while the first one lives.
    auto* second = engine.CreateObject("Console", root)->AddComponent<Console>();
    EXPECT_FALSE(second->isActiveConsole());
    Console::s_logs.clear();
    engine::Log::Info("once");
    // If both consoles listened, the line would be stored twice.
    EXPECT_EQ(Messages(), std::vector<std::string>{"once"});
    Press(KeyCode::BackQuote);
    // One press must give one flip; with both consoles reading the key, the second flip would hide
    // the window again.
    EXPECT_TRUE(Console::m_isVisible);
    Press(KeyCode::BackQuote);
    EXPECT_FALSE(Console::m_isVisible);

    // Once the first is gone, GetInstance finds the one on the node, and it records.
    engine.DestroyImmediate(first->sceneObject());
    // This call makes the second console the active one, so it comes before the next line is
    // logged.
    EXPECT_EQ(Console::GetInstance(), second);
    engine::Log::Info("then");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"once", "then"}));
    Press(KeyCode::BackQuote);
    EXPECT_TRUE(Console::m_isVisible);
}

TEST_F(ConsoleTest, CachedLogStringReportsTheErrorsCaptured) {
    console();
    // Without any errors the report is empty and does not even carry its heading.
    EXPECT_EQ(Console::CachedLogString(), "");
    engine::Log::Info("not cached");
    // The lengths are given because a plain literal would end at its first NUL: two NULs and six
    // letters make 8, and "at x()" with one NUL makes 7. The report must contain neither NULs nor
    // gaps where they stood.
    engine::Log::Error(std::string("\0\0broken", 8), std::string("at x()\0", 7));
    engine::Log::Write(LogType::Assert, "asserted");
    Console::m_isVisible = true;  // the report keeps errors while the window hides them
    // A plain runtime_error brings no stack trace, so it adds one line to the report and no blank
    // one.
    engine::Log::Exception(std::runtime_error("thrown"));
    Console::m_isVisible = false;
    EXPECT_EQ(Console::CachedLogString(), "#### GameUin:####\nbroken\nat x()\nasserted\nthrown\n");
    // Writes e0 up to e104, five more than the cap of 100. The newest survive, e5 to e104, and the
    // errors from before the loop are gone.
    for (std::size_t i = 0; i < Console::kMaxCachedLines + 5; ++i) engine::Log::Error("e" + std::to_string(i));
    const std::string report = Console::CachedLogString();
    EXPECT_EQ(report.find("asserted"), std::string::npos);
    // The line breaks around the name make it match a whole line, since "e5" alone would also be
    // found in "e50".
    EXPECT_NE(report.find("\ne5\n"), std::string::npos);
    EXPECT_TRUE(report.ends_with("\ne104\n"));
}

}  // namespace
}  // namespace ardel::Kiv
