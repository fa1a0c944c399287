#include "engine/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "engine/input/input.h"
#ifdef ARDEL_WITH_GL
#include "engine/window/gl_surface.h"
#else
namespace ardel::engine::window {
class GlSurface {};
}  // namespace ardel::engine::window
#endif
#include "engine/scene/engine.h"

namespace ardel::engine::window {

namespace {

std::string SdlError(const std::string& what) {
    const char* why = SDL_GetError();
    return what + ": " + (why && *why ? why : "unknown SDL error");
}

// SDL's mouse buttons as the input numbers them (0 left, 1 right, 2 middle).
std::optional<int> ButtonFor(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return std::nullopt;
    }
}

// SDL falls back to an invisible video driver when no display answers; a
// window nobody can see is an error here, so the driver follows the display
// the environment names, unless SDL_VIDEODRIVER chooses one.
void ChooseVideoDriver() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (set("SDL_VIDEODRIVER")) return;
    if (set("DISPLAY")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    } else if (set("WAYLAND_DISPLAY")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    } else {
        throw WindowError("cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
}

// SDL's video, once up, stays up for the life of the process: quitting it
// unloads the X libraries it loaded, and what those still hold would then
// be lost memory.
void StartVideo() {
    static bool started = false;
    ChooseVideoDriver();
    if (started) return;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* display = std::getenv("DISPLAY");
        throw WindowError(SdlError(std::string("cannot open a window on display ") +
                                   (display && *display ? display : "(the default)")));
    }
    started = true;
}

}  // namespace

std::optional<KeyCode> Window::KeyCodeFor(int sdlKey) {
    // Printable keys are their ASCII characters in SDL as in the key codes
    // (letters lower case), so any the engine knows map by number.
    if (sdlKey > 0 && sdlKey < 128) {
        return KeyCodeFromNumber(sdlKey);
    }
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sdlKey - SDLK_F1));
    }
    switch (sdlKey) {
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_INSERT: return KeyCode::Insert;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_LGUI: return KeyCode::LeftCommand;
        case SDLK_RGUI: return KeyCode::RightCommand;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_KP_ENTER: return KeyCode::Return;
        default: return std::nullopt;
    }
}

Window::Window(Engine& engine, const std::string& title, Backend backend, std::string* whyNotGl)
    : m_engine(engine), m_title(title) {
    // The run's own handlers stop it on Ctrl-C; SDL must not take them over.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Pixels are shown as drawn: never smoothed.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    StartVideo();
    m_open = true;
    m_width = engine.screenWidth();
    m_height = engine.screenHeight();
    if (backend == Backend::Gl) {
        if (OpenGl()) return;
        if (whyNotGl) *whyNotGl = m_glWhyNot;
    }
    m_window = SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, m_width, m_height, 0);
    if (m_window) m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (m_renderer) {
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, m_width, m_height);
    }
    if (!m_texture) {
        const std::string why = SdlError("cannot open a window");
        Close();
        throw WindowError(why);
    }
    SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
    // Text input (and an input method) only while a text field is focused.
    SDL_StopTextInput();
    Input::Of(m_engine).SetClipboardBackend(
        [] {
            char* text = SDL_GetClipboardText();
            std::string out = text ? text : "";
            SDL_free(text);
            return out;
        },
        [](const std::string& text) { SDL_SetClipboardText(text.c_str()); });
}

Window::~Window() { Close(); }

bool Window::OpenGl() {
#ifdef ARDEL_WITH_GL
    // 2D draws need no depth nor stencil buffer.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    m_window = SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, m_width, m_height,
                                SDL_WINDOW_OPENGL);
    if (!m_window) {
        m_glWhyNot = SdlError("no GL window");
        return false;
    }
    try {
        m_gl = std::make_unique<GlSurface>(m_window);
        return true;
    } catch (const std::exception& e) {
        m_glWhyNot = e.what();
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        return false;
    }
#else
    m_glWhyNot = "this ardel was built without OpenGL (Debian: libepoxy-dev, then configure again)";
    return false;
#endif
}

std::string Window::glRenderer() const {
#ifdef ARDEL_WITH_GL
    if (m_gl) return m_gl->rendererName();
#endif
    return {};
}

std::string Window::glVersion() const {
#ifdef ARDEL_WITH_GL
    if (m_gl) return m_gl->versionName();
#endif
    return {};
}

void Window::Present(const render::DrawList& list, render::Image* readBack) {
#ifdef ARDEL_WITH_GL
    if (!m_gl) throw WindowError("this window draws without GL");
    if (list.width() != m_width || list.height() != m_height) {
        m_gl->ShowPending();  // drawn at the old size
        SDL_SetWindowSize(m_window, list.width(), list.height());
        m_width = list.width();
        m_height = list.height();
    }
    m_gl->Present(list, readBack);
#else
    (void)list;
    (void)readBack;
    throw WindowError("this window draws without GL");
#endif
}

void Window::Close() {
    if (!m_open) return;
    m_open = false;
    m_gl.reset();  // the context goes before its window
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    m_texture = nullptr;
    m_renderer = nullptr;
    m_window = nullptr;
    if (m_shaking) Input::Of(m_engine).FeedAcceleration(m_restAcceleration);
    m_shaking = false;
    Input::Of(m_engine).SetClipboardBackend(nullptr, nullptr);
    if (m_textInput) SDL_StopTextInput();
    m_textInput = false;
}

void Window::PumpEvents() {
    // A shake lasts one frame.
    if (m_shaking) {
        Input::Of(m_engine).FeedAcceleration(m_restAcceleration);
        m_shaking = false;
    }
    auto& input = Input::Of(m_engine);
    if (input.textInputWanted() != m_textInput) {
        m_textInput = input.textInputWanted();
        if (m_textInput) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    }
    if (m_textInput) {
        // The input method's window goes by the caret (window rows go down).
        const Rect& c = input.textInputCaret();
        SDL_Rect r{static_cast<int>(c.x), m_height - static_cast<int>(c.y + c.height), std::max(1, static_cast<int>(c.width)),
                   std::max(1, static_cast<int>(c.height))};
        SDL_SetTextInputRect(&r);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
}

void Window::Handle(const SDL_Event& event) {
    auto& input = Input::Of(m_engine);
    const auto point = [&](int x, int y) {
        return Vector2{static_cast<float>(x), static_cast<float>(m_height - y)};
    };
    switch (event.type) {
        case SDL_QUIT: Quit(); break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) Quit();
            break;
        case SDL_MOUSEMOTION: input.FeedMousePosition(point(event.motion.x, event.motion.y)); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (auto button = ButtonFor(event.button.button)) {
                input.FeedMousePosition(point(event.button.x, event.button.y));
                input.FeedMouseButton(*button, event.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        case SDL_MOUSEWHEEL: {
            // Positive y is away from the user (scrolling up) unless the
            // system reports it flipped.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            input.FeedScroll({static_cast<float>(event.wheel.x) * flip, static_cast<float>(event.wheel.y) * flip});
            break;
        }
        case SDL_TEXTINPUT: input.FeedText(event.text.text); break;
        case SDL_TEXTEDITING: input.FeedComposition(event.edit.text, event.edit.start); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            const auto code = KeyCodeFor(event.key.keysym.sym);
            if (!code) break;
            // A held key's repeats type again (Backspace held down); they are no new press.
            if (down && event.key.repeat && *code == kShakeKey) break;
            if (*code == kShakeKey) {
                if (down && !m_shaking) {
                    m_restAcceleration = input.acceleration();
                    input.FeedAcceleration(kShakeAcceleration);
                    m_shaking = true;
                }
                break;
            }
            input.FeedKey(*code, down);
            break;
        }
        default: break;
    }
}

void Window::Quit() {
    // A script that asked to quit first keeps its exit code.
    if (!m_engine.quitRequested()) m_engine.RequestQuit(0);
}

void Window::Resize(int width, int height) {
    SDL_Texture* texture =
        SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) throw WindowError(SdlError("cannot resize the window"));
    SDL_DestroyTexture(m_texture);
    m_texture = texture;
    SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
    SDL_SetWindowSize(m_window, width, height);
    m_width = width;
    m_height = height;
}

void Window::Present(const render::Image& image, render::Image* readBack) {
    if (image.empty()) return;
    if (image.width() != m_width || image.height() != m_height) Resize(image.width(), image.height());
    if (SDL_UpdateTexture(m_texture, nullptr, image.data(), image.width() * 4) != 0 ||
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr) != 0) {
        throw WindowError(SdlError("cannot present the frame"));
    }
    // Read before presenting: afterwards the back buffer's contents are undefined.
    if (readBack) {
        readBack->Reset(m_width, m_height, {0, 0, 0, 0});
        if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, readBack->data(), m_width * 4) != 0) {
            throw WindowError(SdlError("cannot read the window's pixels"));
        }
    }
    SDL_RenderPresent(m_renderer);
}

}  // namespace ardel::engine::window

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARDEL_WINDOW_LEAK_CHECKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ARDEL_WINDOW_LEAK_CHECKS 1
#endif

#ifdef ARDEL_WINDOW_LEAK_CHECKS
// libdbus, which SDL's video starts, keeps one buffer for the life of the
// process on purpose; leak checks of programs with a window leave it out,
// quietly, so that their output stays what the program wrote.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
