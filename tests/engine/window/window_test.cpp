// The desktop window on SDL's invisible "dummy" video driver: what its events
// feed to the input, the shake key, closing, and presenting.
#include <gtest/gtest.h>

#ifdef ARDEL_WITH_WINDOW

#include <SDL.h>
#include <stdlib.h>

#include "engine/input/input.h"
#include "engine/window/window.h"
#include "tests/engine/recorder.h"

namespace ardel::engine::testing {
namespace {

using window::Window;

// Each test gets the engine inherited from EngineTest and builds its own Window on it. Most hand
// made-up SDL events straight to Handle and read the result from the engine's input, so SDL's own
// event queue is not needed for them.
class WindowTest : public EngineTest {
public:
    // The driver has to be chosen before a test builds its Window, because SDL reads this variable
    // when its video part starts. The 48-row height is what the flipped y values expected below
    // are worked out from.
    WindowTest() {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        engine.SetScreenSize(64, 48);
    }
    Input& input() { return Input::Of(engine); }
    // What was fed becomes this frame's.
    void NextFrame() { input().BeginFrame(); }

    // Fields not set here stay zero, the modifier bits among them, so a held Shift has to be fed
    // as a key event of its own.
    static SDL_Event Key(SDL_Keycode sym, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    // x and y are in SDL's terms, with y counted down from the top edge.
    static SDL_Event Button(Uint8 button, bool down, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
};

// KeyCodeFor is called without a Window, so neither the fixture nor a video driver is needed. Keys
// with no code give nullopt instead of a nearby key: keypad Enter shares Return, yet keypad 1 is
// not taken for Alpha1.
TEST(WindowKeys, SdlKeysMapToKeyCodes) {
    const struct {
        int sdl;
        std::optional<KeyCode> code;
    } cases[] = {
        {SDLK_a, KeyCode::A},           {SDLK_z, KeyCode::Z},
        {SDLK_0, KeyCode::Alpha0},      {SDLK_9, KeyCode::Alpha9},
        {SDLK_UP, KeyCode::UpArrow},    {SDLK_DOWN, KeyCode::DownArrow},
        {SDLK_LEFT, KeyCode::LeftArrow}, {SDLK_RIGHT, KeyCode::RightArrow},
        {SDLK_SPACE, KeyCode::Space},   {SDLK_RETURN, KeyCode::Return},
        {SDLK_KP_ENTER, KeyCode::Return}, {SDLK_ESCAPE, KeyCode::Escape},
        {SDLK_BACKSPACE, KeyCode::Backspace}, {SDLK_TAB, KeyCode::Tab},
        {SDLK_F1, KeyCode::F1},         {SDLK_F9, KeyCode::F9},
        {SDLK_F12, KeyCode::F12},       {SDLK_F13, std::nullopt},
        {SDLK_LSHIFT, KeyCode::LeftShift}, {SDLK_RCTRL, KeyCode::RightControl},
        {SDLK_LGUI, KeyCode::LeftCommand}, {SDLK_DELETE, KeyCode::Delete},
        {SDLK_HOME, KeyCode::Home},     {SDLK_END, KeyCode::End},
        {SDLK_CAPSLOCK, std::nullopt},
        {SDLK_KP_1, std::nullopt},      {SDLK_UNKNOWN, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.sdl));
        EXPECT_EQ(Window::KeyCodeFor(c.sdl), c.code);
    }
}

TEST_F(WindowTest, MouseFeedsPositionsWithTheOriginAtTheBottomLeft) {
    Window win(engine, "test");
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 10;
    move.motion.y = 8;  // 8 rows below the top of a 48-row window
    // The position can be read straight after Handle, while the button edges checked below need
    // NextFrame first. Here y is 48 - 8 = 40.
    win.Handle(move);
    EXPECT_EQ(input().mousePosition(), (Vector2{10, 40}));
    EXPECT_TRUE(input().mousePresent());

    const struct {
        Uint8 sdl;
        // The two numberings differ beyond an offset: SDL counts left, middle, right as 1, 2, 3,
        // while the input has right as 1 and middle as 2. Subtracting one would swap right and
        // middle.
        int button;
    } buttons[] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        win.Handle(Button(b.sdl, true, 3, 47));
        NextFrame();
        // No motion event came before this, so the position is taken from the button event itself:
        // 48 - 47 = 1.
        EXPECT_EQ(input().mousePosition(), (Vector2{3, 1}));
        EXPECT_TRUE(input().GetMouseButtonDown(b.button));
        EXPECT_TRUE(input().GetMouseButton(b.button));
        win.Handle(Button(b.sdl, false, 3, 47));
        NextFrame();
        EXPECT_TRUE(input().GetMouseButtonUp(b.button));
        EXPECT_FALSE(input().GetMouseButton(b.button));
    }
    // Side buttons are not the input's.
    EXPECT_NO_THROW(win.Handle(Button(SDL_BUTTON_X1, true, 0, 0)));
}

TEST_F(WindowTest, WheelFeedsScrollingUpAsPositive) {
    Window win(engine, "test");
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    win.Handle(wheel);
    NextFrame();
    EXPECT_EQ(input().mouseScrollDelta(), (Vector2{0, 1}));
    // The same wheel.y of 1 now has to read as -1. It also shows that the delta belongs to one
    // frame: had the first notch been carried over, the sum would be 0.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    win.Handle(wheel);
    NextFrame();
    EXPECT_EQ(input().mouseScrollDelta(), (Vector2{0, -1}));
}

TEST_F(WindowTest, KeysGoDownAndUpOnceIgnoringRepeats) {
    Window win(engine, "test");
    win.Handle(Key(SDLK_SPACE, true));
    NextFrame();
    EXPECT_TRUE(input().GetKeyDown(KeyCode::Space));
    win.Handle(Key(SDLK_SPACE, true, /*repeat=*/true));
    NextFrame();
    // The key is still held in the second frame, but its down edge was used up by the first, so
    // only GetKey stays true.
    EXPECT_TRUE(input().GetKey(KeyCode::Space));
    EXPECT_FALSE(input().GetKeyDown(KeyCode::Space));
    // A repeat is no new press, but it types once more (Backspace held down).
    ASSERT_EQ(input().keyboardEvents().size(), 1u);
    EXPECT_TRUE(input().keyboardEvents()[0].repeat);
    win.Handle(Key(SDLK_SPACE, false));
    NextFrame();
    EXPECT_TRUE(input().GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(input().GetKey(KeyCode::Space));
}

// SetTextInputWanted only records the wish; SDL's text input is seen to follow after the next
// PumpEvents. That is why a pump stands between each change and its check.
TEST_F(WindowTest, TextInputRunsOnlyWhileATextFieldWantsIt) {
    Window win(engine, "test");
    win.PumpEvents();
    EXPECT_FALSE(SDL_IsTextInputActive());
    input().SetTextInputWanted(true, {10, 10, 1, 20});
    win.PumpEvents();
    EXPECT_TRUE(SDL_IsTextInputActive());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The text mixes one-byte and multi-byte UTF-8, so the check further down shows that the bytes
    // arrive whole and unchanged.
    SDL_strlcpy(text.text.text, "h\xC3\xA9", sizeof text.text.text);
    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING;
    SDL_strlcpy(edit.edit.text, "\xE3\x81\xAB", sizeof edit.edit.text);
    edit.edit.start = 1;
    win.Handle(Key(SDLK_LSHIFT, true));
    win.Handle(Key(SDLK_HOME, true));
    win.Handle(text);
    win.Handle(edit);
    NextFrame();
    const auto& k = input().keyboardEvents();
    // Four events were handled but three are listed: the text being composed goes to
    // compositionString and is no keyboard event. The order of arrival is kept.
    ASSERT_EQ(k.size(), 3u);
    EXPECT_EQ(k[0].code, KeyCode::LeftShift);
    EXPECT_EQ(k[1].code, KeyCode::Home);
    // Key leaves the modifier bits at zero, so this flag has to come from the LeftShift press
    // handled just before.
    EXPECT_TRUE(k[1].shift());
    EXPECT_EQ(k[2].text, "h\xC3\xA9");
    EXPECT_EQ(input().compositionString(), "\xE3\x81\xAB");
    EXPECT_EQ(input().compositionCursor(), 1);
    input().SetTextInputWanted(false);
    win.PumpEvents();
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(WindowTest, ShakeKeyShakesForOneFrameAndIsNoKey) {
    input().FeedAcceleration({0, 0, -1});  // at rest, gravity only
    Window win(engine, "test");
    win.Handle(Key(SDLK_F9, true));
    NextFrame();
    const Vector3 a = input().acceleration();
    // This is the squared length, so the shake must be stronger than 2, against 1 at rest.
    EXPECT_GT(a.x * a.x + a.y * a.y + a.z * a.z, 4.0f) << "below a shake threshold of 4";
    // F9 does have a key code in the table above, so the window has to hold this press back from
    // the input itself.
    EXPECT_FALSE(input().GetKeyDown(KeyCode::F9));
    // Held down, or pressed again in the same frame, it is still one shake.
    win.Handle(Key(SDLK_F9, true, /*repeat=*/true));
    win.PumpEvents();
    NextFrame();
    // After the pump the reading is back at the value fed before the window was built, and the
    // repeated press has not started a second shake.
    EXPECT_EQ(input().acceleration(), (Vector3{0, 0, -1}));
    win.Handle(Key(SDLK_F9, false));
    win.PumpEvents();
    EXPECT_EQ(input().acceleration(), (Vector3{0, 0, -1}));
}

TEST_F(WindowTest, ShakingWhenTheWindowClosesLeavesTheDeviceAtRest) {
    {
        Window win(engine, "test");
        win.Handle(Key(SDLK_F9, true));
    }
    // The inner block has destroyed the window in the middle of a shake, with no pump or frame in
    // between. Nothing was fed beforehand, so rest is all zeros here.
    EXPECT_EQ(input().acceleration(), (Vector3{0, 0, 0}));
}

// A quit request stays with its engine, so each round builds a new one instead of using the
// fixture's.
TEST(WindowClose, ClosingQuitsKeepingAnEarlierExitCode) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (int earlier : {-1, 3}) {
        SCOPED_TRACE(earlier);
        Engine e(std::make_unique<FixedClock>(0.02));
        e.SetScreenSize(16, 16);
        // -1 stands for no earlier request, where closing gives exit code 0. With 3 requested
        // first, closing must leave 3 in place.
        if (earlier >= 0) e.RequestQuit(earlier);
        Window win(e, "test");
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        win.Handle(close);
        EXPECT_TRUE(e.quitRequested());
        EXPECT_EQ(e.exitCode(), earlier >= 0 ? earlier : 0);
    }
}

TEST_F(WindowTest, PresentsTheImageUnchangedAndFollowsItsSize) {
    Window win(engine, "test");
    EXPECT_EQ(win.width(), 64);
    EXPECT_EQ(win.height(), 48);
    // The first size matches the window and the second forces a change. 20 by 30 is narrower and
    // taller than before in proportion, so mixed-up width and height would show.
    for (auto [w, h] : {std::pair{64, 48}, std::pair{20, 30}}) {
        SCOPED_TRACE(w);
        render::Image image(w, h, {0, 0, 0, 255});
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Each pixel gets its own colour, so a flip, shift or swapped axis cannot pass
                // unseen. The largest values, 63 * 4 = 252 and 47 * 5 = 235, still fit a byte
                // without wrapping.
                image.Set(x, y, {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5), 200, 255});
            }
        }
        render::Image shown;
        win.Present(image, &shown);
        EXPECT_EQ(win.width(), w);
        EXPECT_EQ(win.height(), h);
        // The sizes are asserted first because the failure message below reads pixels up to row h
        // - 1.
        ASSERT_EQ(shown.width(), w);
        ASSERT_EQ(shown.height(), h);
        EXPECT_TRUE(shown.bytes() == image.bytes()) << "first pixel " << int(shown.At(0, 0)[0]) << ","
                                                    << int(shown.At(0, 0)[1]) << "; last row's "
                                                    << int(shown.At(0, h - 1)[1]);
    }
}

// The other tests set the dummy driver for the whole process, so it has to be unset here along
// with both display variables. Otherwise the window would open and the result would depend on test
// order.
TEST(WindowOpen, NoDisplayIsAnError) {
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    Engine e(std::make_unique<FixedClock>(0.02));
    try {
        Window win(e, "test");
        FAIL() << "a window opened with no display";
    } catch (const window::WindowError& err) {
        EXPECT_STREQ(err.what(), "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
}

}  // namespace
}  // namespace ardel::engine::testing

#else

// Without SDL the suite still reports one skipped test, so the gap shows in the results.
TEST(WindowTest, NeedsSdl2) { GTEST_SKIP() << "built without SDL2 (ARDEL_WITH_SDL2 off): no window"; }

#endif
