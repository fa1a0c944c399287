#pragma once
// The desktop side of `ardel run`: the window and the sound device, over
// SDL2. It lives in a plugin (ardel_desktop.so, beside the program) that is
// loaded the first time a run asks for either, so that every other run
// starts without SDL2 and the fifty libraries it brings.
#include <memory>
#include <stdexcept>
#include <string>

namespace ardel::engine {
class Engine;
class AudioOutput;
namespace render {
class Image;
class DrawList;
}
}  // namespace ardel::engine

namespace ardel::app {

// A window open on an engine (engine::window::Window inside the plugin).
// Inline throughout: the plugin needs nothing of this class from the program.
class DesktopWindow {
public:
    virtual ~DesktopWindow() = default;
    virtual void PumpEvents() = 0;
    // The software image; with `readBack`, the window's pixels as presented.
    virtual void Present(const engine::render::Image& image, engine::render::Image* readBack) = 0;
    // The frame's draw list, drawn by the GL backend (gl() true only).
    virtual void Present(const engine::render::DrawList& list, engine::render::Image* readBack) = 0;
    // Whether the window draws with OpenGL, and which GL that is.
    virtual bool gl() const = 0;
    virtual std::string glRenderer() const = 0;
    virtual std::string glVersion() const = 0;
};

// What the plugin hands out. The version changes whenever this shape does,
// so a stale plugin is refused instead of called wrongly.
struct DesktopPlugin {
    static constexpr int kVersion = 2;
    int version = kVersion;
    // Throws engine::window::WindowError (a std::runtime_error). With
    // `wantGl`, a window that cannot have a usable GL context draws with the
    // software image and `whyNotGl` says why.
    std::unique_ptr<DesktopWindow> (*openWindow)(engine::Engine& engine, const std::string& title, bool wantGl,
                                                 std::string* whyNotGl) = nullptr;
    // Throws engine::AudioOutputError.
    std::unique_ptr<engine::AudioOutput> (*openAudioDevice)() = nullptr;
};

// The plugin could not be loaded; the message names the file and the reason.
struct DesktopLoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Loads the plugin on the first call. Throws DesktopLoadError.
const DesktopPlugin& Desktop();

// Where the program looks for the plugin.
std::string DesktopPluginPath();

}  // namespace ardel::app

// The plugin's one entry point.
extern "C" const ardel::app::DesktopPlugin* ardel_desktop_plugin();
