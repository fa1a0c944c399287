// The desktop plugin: the SDL2 window and sound device behind app/desktop.h.
#include "app/desktop.h"

#include "engine/audio/sdl_audio_device.h"
#include "engine/window/window.h"

namespace ardel::app {
namespace {

using Backend = engine::window::Window::Backend;

// Forwards the interface the program knows to the engine's window, which it owns by value, so
// deleting the DesktopWindow destroys the window too.
class SdlWindow final : public DesktopWindow {
public:
    SdlWindow(engine::Engine& engine, const std::string& title, bool wantGl, std::string* whyNotGl)
        : m_window(engine, title, wantGl ? Backend::Gl : Backend::Software, whyNotGl) {}
    void PumpEvents() override { m_window.PumpEvents(); }
    void Present(const engine::render::Image& image, engine::render::Image* readBack) override {
        m_window.Present(image, readBack);
    }
    void Present(const engine::render::DrawList& list, engine::render::Image* readBack) override {
        m_window.Present(list, readBack);
    }
    // Asks the window rather than remembering wantGl, since a GL request may have fallen back to
    // the software image.
    bool gl() const override { return m_window.backend() == Backend::Gl; }
    std::string glRenderer() const override { return m_window.glRenderer(); }
    std::string glVersion() const override { return m_window.glVersion(); }

private:
    engine::window::Window m_window;
};

// version keeps its default, the kVersion this plugin was compiled with, which Desktop() compares
// with the program's own. The lambdas capture nothing, so they convert to the struct's plain
// function pointers.
DesktopPlugin MakePlugin() {
    DesktopPlugin p;
    p.openWindow = [](engine::Engine& engine, const std::string& title, bool wantGl,
                      std::string* whyNotGl) -> std::unique_ptr<DesktopWindow> {
        return std::make_unique<SdlWindow>(engine, title, wantGl, whyNotGl);
    };
    p.openAudioDevice = [] { return engine::OpenSdlAudioDevice(); };
    return p;
}

}  // namespace
}  // namespace ardel::app

// C linkage and default visibility let dlsym in Desktop() find this function by its plain name.
extern "C" __attribute__((visibility("default"))) const ardel::app::DesktopPlugin* ardel_desktop_plugin() {
    // Static, because Desktop() keeps the returned pointer for later calls.
    static const ardel::app::DesktopPlugin plugin = ardel::app::MakePlugin();
    return &plugin;
}
