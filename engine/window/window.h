#pragma once
// A desktop window over SDL2 for one engine: it shows the frame renderer's
// image pixel for pixel (no scaling, no filtering, so it shows exactly what
// snapshots hold) and feeds the engine's input from the mouse and keyboard.
//
// The mouse feeds pointer positions in the engine's space (origin at the
// bottom-left, y up: a window point (x, y) is (x, height - y)), buttons and
// the wheel; keys feed their key codes (a held key's repeats too), text
// input and an input method's composition feed text, and the input's
// clipboard is the system's while the window is open. kShakeKey is not a key for the game:
// it shakes the device (one frame of kShakeAcceleration, then the
// acceleration goes back to what it was). Closing the window quits the run.
//
// Built only when SDL2 is (ARDEL_WITH_WINDOW is then defined).
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/base/math.h"
#include "engine/input/key_code.h"
#include "engine/render/draw_list.h"
#include "engine/render/image.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace ardel::engine {
class Engine;
}

namespace ardel::engine::window {

class GlSurface;

// The window could not open (no display, say) or present.
struct WindowError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Window {
public:
    static constexpr KeyCode kShakeKey = KeyCode::F9;
    // Well past any shake threshold a game would set (squared length 64).
    static constexpr Vector3 kShakeAcceleration{8, 0, 0};

    // How the window draws: the GL backend on a GL context, or the software
    // image through SDL's renderer.
    enum class Backend { Gl, Software };

    // Opens a window of the engine's screen size; throws WindowError. Asked
    // for GL, a window that cannot have a usable context draws with the
    // software image instead, and `whyNotGl` (when given) says why.
    Window(Engine& engine, const std::string& title, Backend backend = Backend::Software,
           std::string* whyNotGl = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Once a frame, before it: feeds what happened since the last call to
    // the engine's input, and asks the engine to quit when the window closed.
    void PumpEvents();
    // One event, as PumpEvents handles it.
    void Handle(const SDL_Event& event);
    // Shows the image (the window follows its size). With `readBack`, the
    // window's pixels as presented are read into it (RGBA8, rows top first,
    // alpha 255: the window has no alpha). Throws WindowError.
    void Present(const render::Image& image, render::Image* readBack = nullptr);

    // With the GL backend: draws the frame's list (nothing when it equals
    // the last one shown and no read-back is asked for). Throws WindowError.
    void Present(const render::DrawList& list, render::Image* readBack = nullptr);
    Backend backend() const { return m_gl ? Backend::Gl : Backend::Software; }
    // GL_RENDERER and GL_VERSION, empty without GL.
    std::string glRenderer() const;
    std::string glVersion() const;

    const std::string& title() const { return m_title; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The key code for an SDL key (SDL_Keycode), or nothing for keys the
    // engine does not know.
    static std::optional<KeyCode> KeyCodeFor(int sdlKey);

private:
    void Resize(int width, int height);
    bool OpenGl();
    void Quit();
    void Close();

    Engine& m_engine;
    std::string m_title;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    std::unique_ptr<GlSurface> m_gl;
    std::string m_glWhyNot;
    int m_width = 0, m_height = 0;
    bool m_open = false;
    bool m_shaking = false;
    bool m_textInput = false;  // SDL's text input is on
    Vector3 m_restAcceleration;
};

}  // namespace ardel::engine::window
