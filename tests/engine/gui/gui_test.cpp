// The immediate-mode GUI pass: what it draws lands in the snapshot at the
// rects it reports, and scripted pointer input at those rects presses
// buttons, flips toggles, drags windows and scrolls views, frame by frame.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine_classes.h"
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/render/frame_renderer.h"
#include "engine/scene/engine.h"

namespace ardel::engine {
namespace {

using render::FrameRenderer;
using render::Rgba8;

constexpr int kW = 320, kH = 240;

// One test window: a label, a row with a button and a toggle, and a scroll
// view of many labels. Remembers what the GUI reported in the last frame.
class GuiTest : public ::testing::Test {
public:
    // Registers the drawing callback with a pointer to the fixture, so Draw runs in the GUI pass
    // of each Tick and leaves its results in the members the tests read.
    GuiTest() {
        RegisterEngineClasses();
        engine.SetScreenSize(kW, kH);
        gui.AddCallback([this] { Draw(); });
    }

    void Draw() {
        // Counts GUI passes, which lets a test name the frame of a press.
        ++frame;
        // The window's position belongs to the caller: it is passed in, and the returned
        // rectangle, moved by any drag, has to be stored for the next frame. Without that the
        // window would jump back.
        window = gui.Window(
            42, "Test", window,
            [this] {
                gui.Label("Hello", 0, Color{1, 0.92f, 0.0157f, 1});
                // lastItemRect describes the item drawn last, so it has to be read before the next
                // one is drawn.
                label = gui.lastItemRect();
                gui.BeginHorizontal();
                pressed = gui.Button("Clear", "Clear the list");
                button = gui.lastItemRect();
                toggled = gui.Toggle("Collapse", toggled, "Hide repeats");
                toggle = gui.lastItemRect();
                gui.EndHorizontal();
                // The scroll position makes the same round trip as the window: it goes in here and
                // comes back from EndScrollView. Forty labels are far taller than the 80 pixels of
                // the view, so there is something to scroll.
                gui.BeginScrollView(1, Rect{8, 100, 200, 80}, scroll, {12, 12});
                for (int i = 0; i < 40; ++i) gui.Label("line " + std::to_string(i));
                scroll = gui.EndScrollView();
                // After EndScrollView the last item is the view itself, not the last label in it.
                view = gui.lastItemRect();
            },
            dragArea);
        // pressed is overwritten in each pass, so presses are collected here for tests that look
        // back over several frames.
        if (pressed) pressFrames.push_back(frame);
    }

    // GUI coordinates are top-down; the input is bottom-up.
    void MoveTo(float x, float y) { input.FeedMousePosition({x, kH - y}); }
    // Press and release are fed in separate frames, so the GUI sees the button held for one pass
    // before it goes up. The point is in GUI coordinates and must come from a frame already drawn.
    void Click(Vector2 at) {
        MoveTo(at.x, at.y);
        input.FeedMouseButton(0, true);
        engine.Tick();
        input.FeedMouseButton(0, false);
        engine.Tick();
    }
    const render::Image& Render() { return FrameRenderer::Of(engine).Render(); }

    // Must stay ahead of gui and input, which are initialised from it in the order of declaration.
    Engine engine{std::make_unique<FixedClock>(1.0 / 60)};
    Gui& gui = Gui::Of(engine);
    Input& input = Input::Of(engine);
    Rect window{20, 10, 260, 200};
    std::optional<Rect> dragArea;
    Vector2 scroll;
    bool toggled = false, pressed = false;
    Rect label, button, toggle, view;
    int frame = 0;
    std::vector<int> pressFrames;
};

// The label's colour is about 255, 235, 4. The bounds are looser than that, so the blended edge
// pixels of the letters count as well.
bool IsYellow(Rgba8 p) { return p[0] > 150 && p[1] > 140 && p[2] < 60; }

TEST_F(GuiTest, WindowAndLabelLandAtTheReportedRects) {
    engine.Tick();
    const render::Image& image = Render();
    ASSERT_EQ(image.width(), kW);
    // A newly shown window has the focus: the active title bar colour
    // (ImGui's dark style, 0.16 0.29 0.48) on its first rows.
    const int titleRow = static_cast<int>(window.y) + 3;
    EXPECT_EQ(image.At(static_cast<int>(window.x) + 200, titleRow), (Rgba8{41, 74, 122, 255}));
    // Just outside the window is the clear colour; just inside, the window.
    EXPECT_EQ(image.At(static_cast<int>(window.x) - 1, titleRow), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(image.At(static_cast<int>(window.xMax()) + 1, static_cast<int>(window.y) + 50), (Rgba8{0, 0, 0, 255}));
    EXPECT_NE(image.At(static_cast<int>(window.x) + 150, static_cast<int>(window.yMax()) - 3), (Rgba8{0, 0, 0, 255}));

    // The label's yellow pixels are all inside the rect reported for it.
    ASSERT_GT(label.width, 10);
    int inside = 0, outside = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (!IsYellow(image.At(x, y))) continue;
            // Adding a half tests the centre of the pixel, which keeps pixels on the rectangle's
            // border from being counted on the wrong side.
            if (label.Contains({x + 0.5f, y + 0.5f})) {
                ++inside;
            } else {
                ++outside;
            }
        }
    }
    // The lower bound keeps the test from passing when no text was drawn, in which case no pixel
    // would be outside either.
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    // The label begins below the title strip, with one pixel allowed for rounding.
    EXPECT_GT(label.y, window.y + gui.TitleStrip().height - 1);
}

TEST_F(GuiTest, ButtonIsPressedOnTheReleaseFrameOnlyWhenReleasedOverIt) {
    struct Case {
        const char* name;
        Vector2 releaseOffset;  // from the press point
        bool pressed;
    };
    const Case cases[] = {{"release over it", {0, 0}, true}, {"release away from it", {0, 60}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pressFrames.clear();
        // The button's rectangle comes from Draw, so one frame has to run before its centre is
        // known.
        engine.Tick();
        const Vector2 at = button.center();
        MoveTo(at.x, at.y);
        input.FeedMouseButton(0, true);
        engine.Tick();
        const int downFrame = frame;
        MoveTo(at.x + c.releaseOffset.x, at.y + c.releaseOffset.y);
        input.FeedMouseButton(0, false);
        engine.Tick();
        const int upFrame = frame;
        engine.Tick();
        engine.Tick();
        // The list must hold the release frame alone: no entry for the frame in which the button
        // went down, and none for the two idle frames after it. With the release 60 pixels lower
        // it stays empty.
        EXPECT_EQ(pressFrames, c.pressed ? std::vector<int>{upFrame} : std::vector<int>{});
        EXPECT_GT(upFrame, downFrame);
    }
}

TEST_F(GuiTest, QuickClickBetweenTwoFramesStillPresses) {
    engine.Tick();
    MoveTo(button.center().x, button.center().y);
    input.FeedMouseButton(0, true);
    // Both changes arrive before the next Tick, so a GUI that looked at the final button state
    // alone would miss the click. Two frames are allowed for it to take effect.
    input.FeedMouseButton(0, false);
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(pressFrames.size(), 1u);
}

TEST_F(GuiTest, ToggleFlipsOnEachClick) {
    engine.Tick();
    Click(toggle.center());
    EXPECT_TRUE(toggled);
    engine.Tick();
    EXPECT_TRUE(toggled);  // stays without input
    Click(toggle.center());
    EXPECT_FALSE(toggled);
    EXPECT_TRUE(pressFrames.empty());  // the button next to it was not pressed
}

TEST_F(GuiTest, DraggingTheDragAreaMovesTheReportedRect) {
    struct Case {
        const char* name;
        bool draggable;
        Vector2 grab;  // window coordinates
        bool moves;
    };
    const Case cases[] = {
        {"title strip of a draggable window", true, {100, 5}, true},
        {"below the title strip", true, {100, 150}, false},
        {"window without a drag area", false, {100, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier row may have moved the window, so each one starts from the same place.
        window = {20, 10, 260, 200};
        dragArea = c.draggable ? std::optional<Rect>(gui.TitleStrip()) : std::nullopt;
        // This frame shows the window at its reset position before the pointer goes down on it.
        engine.Tick();
        const Rect before = window;
        MoveTo(before.x + c.grab.x, before.y + c.grab.y);
        input.FeedMouseButton(0, true);
        engine.Tick();
        MoveTo(before.x + c.grab.x + 30, before.y + c.grab.y + 17);
        engine.Tick();
        const Rect during = window;
        input.FeedMouseButton(0, false);
        engine.Tick();
        MoveTo(before.x + c.grab.x + 60, before.y + c.grab.y + 40);  // no longer dragging
        engine.Tick();
        // The window moves by as much as the pointer did since the press and keeps its size: from
        // (20,10) by 30 and 17 to (50,27). The later movement to 60 and 40 comes after the release
        // and must add nothing.
        const Rect expected = c.moves ? Rect{before.x + 30, before.y + 17, before.width, before.height} : before;
        EXPECT_EQ(during, expected);
        EXPECT_EQ(window, expected);
    }
}

TEST_F(GuiTest, DraggedWindowIsDrawnWhereItWasReported) {
    dragArea = gui.TitleStrip();
    engine.Tick();
    MoveTo(window.x + 100, window.y + 5);
    input.FeedMouseButton(0, true);
    engine.Tick();
    // The pointer moves down by 40, which takes the top of the window from 10 to 50.
    MoveTo(window.x + 100 + 25, window.y + 5 + 40);
    engine.Tick();
    const render::Image& image = Render();
    EXPECT_EQ(window.y, 50);
    EXPECT_EQ(image.At(static_cast<int>(window.x) + 200, static_cast<int>(window.y) + 3), (Rgba8{41, 74, 122, 255}));
    // Row 13 was three pixels into the old title bar and is now well above the window, so it must
    // show the clear colour again.
    EXPECT_EQ(image.At(static_cast<int>(window.x) + 200, 13), (Rgba8{0, 0, 0, 255}));  // the old title bar
}

TEST_F(GuiTest, WheelOverTheScrollViewScrollsIt) {
    engine.Tick();
    engine.Tick();
    ASSERT_EQ(scroll, (Vector2{0, 0}));
    // Wheel away from the view: nothing scrolls.
    MoveTo(window.x + 240, window.y + 40);
    // The pointer is inside the window but right of the view, which ends at 208, and above its top
    // at 100.
    input.FeedScroll({0, -1});
    engine.Tick();
    EXPECT_EQ(scroll, (Vector2{0, 0}));
    // Over it: down by a wheel notch, and back up.
    MoveTo(view.center().x, view.center().y);
    // A negative wheel value moves down through the content, which makes the scroll position
    // larger.
    input.FeedScroll({0, -1});
    engine.Tick();
    const float down = scroll.y;
    EXPECT_GT(down, 0);
    engine.Tick();
    EXPECT_EQ(scroll.y, down);  // the reported position is kept
    input.FeedScroll({0, 1});
    engine.Tick();
    // A notch in the other direction undoes the first one exactly and ends at the top.
    EXPECT_EQ(scroll.y, 0);
}

TEST_F(GuiTest, ScrollPositionSetByTheCallerIsShownAndClampedToTheEnd) {
    engine.Tick();
    engine.Tick();
    scroll = {0, 30};
    engine.Tick();
    EXPECT_EQ(scroll.y, 30);
    // Setting a huge value is a way to jump to the end. The position that comes back from the view
    // is the clamped one, so the caller's variable is usable again after the frame.
    scroll = {0, FLT_MAX};
    engine.Tick();
    const float end = scroll.y;
    EXPECT_GT(end, 30);
    // A loose upper bound: 40 labels at no more than 30 pixels each.
    EXPECT_LT(end, 40 * 30);
    // The bar is the width asked for: its thumb (ImGui's grab grey) lies in
    // the view's last 12 columns and nowhere left of them.
    const render::Image& image = Render();
    // Counts the rows of one column of the view that have exactly the thumb's colour.
    auto thumbRows = [&](int column) {
        int rows = 0;
        for (int y = static_cast<int>(view.y); y < static_cast<int>(view.yMax()); ++y) {
            if (image.At(column, y) == Rgba8{79, 79, 79, 255}) ++rows;
        }
        return rows;
    };
    // Six pixels from the right edge is the middle of the 12-pixel bar, and fourteen is two pixels
    // to the left of it.
    EXPECT_GT(thumbRows(static_cast<int>(view.xMax()) - 6), 10);
    EXPECT_EQ(thumbRows(static_cast<int>(view.xMax()) - 14), 0);
    // At the end, the thumb touches the view's bottom.
    EXPECT_EQ(image.At(static_cast<int>(view.xMax()) - 6, static_cast<int>(view.yMax()) - 4), (Rgba8{79, 79, 79, 255}));
}

// Not in the fixture: one engine runs at a time.
TEST(GuiRunTest, SameRunGivesTheSameBytes) {
    // Each run has an engine of its own that ends with the call, so the second starts without
    // state from the first.
    auto run = [] {
        Engine e{std::make_unique<FixedClock>(1.0 / 60)};
        e.SetScreenSize(kW, kH);
        Gui& g = Gui::Of(e);
        Rect rect{10, 10, 200, 150};
        Vector2 pos;
        g.AddCallback([&] {
            rect = g.Window(1, "Run", rect, [&] {
                g.Label("Text at 30", 30, Color{1, 0, 0, 1});
                g.Button("Button", "hint");
                g.BeginScrollView(2, Vector2{0, 0}, pos);
                for (int i = 0; i < 20; ++i) g.Label("row " + std::to_string(i));
                pos = g.EndScrollView();
            }, g.TitleStrip());
        });
        Input& in = Input::Of(e);
        for (int i = 0; i < 6; ++i) {
            // The pointer moves right and down in GUI coordinates, from (60,20) by 7 and 11 a
            // frame, with the button held in the third and fourth frames. The pictures thus depend
            // on input as well as on layout.
            in.FeedMousePosition({60.0f + i * 7, kH - 20.0f - i * 11});
            in.FeedMouseButton(0, i == 2 || i == 3);
            e.Tick();
        }
        return FrameRenderer::Of(e).Render().bytes();
    };
    const auto first = run();
    EXPECT_EQ(first, run());
}

TEST_F(GuiTest, FailingCallbackLeavesTheNextOneWhole) {
    bool secondDrew = false;
    gui.AddCallback([this] {
        // The exception leaves a window and a row open. The GUI has to close them itself, or the
        // next callback would draw inside them.
        gui.BeginWindow(7, "Broken", Rect{0, 0, 50, 50});
        gui.BeginHorizontal();
        throw std::runtime_error("callback failed");
    });
    gui.AddCallback([&] {
        gui.Window(8, "Fine", Rect{0, 100, 50, 50}, [&] { gui.Label("ok"); });
        // After Window the last item is the window, so an unchanged rectangle shows that nothing
        // left open has shifted it.
        secondDrew = gui.lastItemRect() == Rect{0, 100, 50, 50};
    });
    engine.Tick();
    engine.Tick();
    EXPECT_TRUE(secondDrew);
    // The fixture's own callback ran in both frames, and the exception did not come out of Tick.
    EXPECT_EQ(frame, 2);
}

TEST_F(GuiTest, DrawingCallsOutsideTheGuiStepAndBadNumbersAreRefused) {
    // No GUI pass is running here, so the call is refused instead of being ignored.
    EXPECT_THROW(gui.Label("x"), std::logic_error);
    EXPECT_THROW(gui.Button("x"), std::logic_error);
    std::string error;
    gui.AddCallback([&] {
        // Both errors are caught inside the callback, so the second call is still tried after the
        // first has failed.
        try {
            gui.Window(9, "nan", Rect{0, 0, std::nanf(""), 10}, [] {});
        } catch (const std::invalid_argument& e) {
            error = e.what();
        }
        try {
            gui.EndScrollView();
        } catch (const std::logic_error& e) {
            error += std::string(" | ") + e.what();
        }
    });
    engine.Tick();
    EXPECT_EQ(error, "Gui.Window: numbers must be finite | Gui.EndScrollView: no scroll view is open here");
}

TEST_F(GuiTest, RemovedCallbackNoLongerDraws) {
    const std::uint64_t id = gui.AddCallback([] {});
    // The other callback is the fixture's Draw.
    EXPECT_EQ(gui.callbackCount(), 2u);
    EXPECT_TRUE(gui.RemoveCallback(id));
    EXPECT_FALSE(gui.RemoveCallback(id));
    bool alive = true;
    int calls = 0;
    // The second function is asked whether the callback's user still exists. Once it returns
    // false, the callback is no longer called and is dropped from the list, which leaves Draw
    // alone.
    gui.AddCallback([&] { ++calls; }, [&] { return alive; });
    engine.Tick();
    alive = false;
    engine.Tick();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gui.callbackCount(), 1u);
}

}  // namespace
}  // namespace ardel::engine
