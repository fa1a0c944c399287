// The console from the desktop window (SDL's invisible "dummy" driver): the
// back-quote key opens and closes it, and the window's shake key (F9) is one
// frame of shaking, so one press flips the window once.
#include <gtest/gtest.h>

#ifdef ARDEL_WITH_WINDOW

#include <SDL.h>
#include <stdlib.h>

#include <memory>

#include "engine/input/input.h"
#include "engine/scene/engine.h"
#include "engine/window/window.h"
#include "platform/console/console.h"

namespace ardel::Kiv {
namespace {

SDL_Event Key(SDL_Keycode sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    return e;
}

TEST(ConsoleWindowTest, BackQuoteAndTheShakeKeyToggleTheConsole) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    Console::m_isVisible = false;
    Console::s_instance = nullptr;
    {
        engine::Engine engine{std::make_unique<engine::FixedClock>(1.0 / 60)};
        engine.SetScreenSize(64, 48);
        engine.CreateObject("Ardel");
        Console::GetInstance();
        engine::window::Window win(engine, "test");
        engine::Input::Of(engine).FeedAcceleration({0, 0, -1});  // at rest

        struct Step {
            const char* name;
            SDL_Keycode key;
            bool visible;
        };
        const Step steps[] = {
            {"back-quote opens", SDLK_BACKQUOTE, true},
            {"back-quote closes", SDLK_BACKQUOTE, false},
            {"shake opens", SDLK_F9, true},
            {"shake closes", SDLK_F9, false},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            win.PumpEvents();
            win.Handle(Key(s.key, true));
            engine.Tick();
            win.PumpEvents();
            win.Handle(Key(s.key, false));
            engine.Tick();
            win.PumpEvents();
            engine.Tick();
            EXPECT_EQ(Console::m_isVisible, s.visible);
        }
    }
    Console::m_isVisible = false;
    Console::s_instance = nullptr;
    Console::s_logs.clear();
}

}  // namespace
}  // namespace ardel::Kiv

#endif
