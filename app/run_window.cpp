#include "app/run_window.h"

#include <cstdio>
#include <stdexcept>

#include "app/command.h"
#include "engine/base/log.h"
#include "engine/render/frame_renderer.h"
#include "engine/scene/engine.h"
#ifdef ARDEL_WITH_WINDOW
#include "app/desktop.h"
#endif

namespace ardel::app {

#ifdef ARDEL_WITH_WINDOW

struct RunWindow::Impl {
    Impl(engine::Engine& e, const std::string& title, std::multimap<long, std::string> c)
        : engine(e), window(Desktop().openWindow(e, title)), captures(std::move(c)) {}
    engine::Engine& engine;
    std::unique_ptr<DesktopWindow> window;
    std::multimap<long, std::string> captures;
    std::size_t written = 0;
    bool failed = false;
};

RunWindow::RunWindow(engine::Engine& engine, const std::string& title, std::multimap<long, std::string> captures)
    : m_impl(std::make_unique<Impl>(engine, title, std::move(captures))) {}

void RunWindow::Require() {}

void RunWindow::AfterFrame(long frame) {
    auto& m = *m_impl;
    m.window->PumpEvents();
    const auto& image = engine::render::FrameRenderer::Of(m.engine).Render();
    auto [first, last] = m.captures.equal_range(frame);
    if (first == last) {
        m.window->Present(image, nullptr);
        return;
    }
    engine::render::Image shown;
    m.window->Present(image, &shown);
    for (auto it = first; it != last; ++it) {
        std::string why;
        if (shown.WritePNG(it->second, &why)) {
            ++m.written;
            engine::Log::Info("ardel: window capture of frame " + std::to_string(frame) + " written to " + it->second);
        } else {
            m.failed = true;
            std::fprintf(stderr, "ardel: window capture of frame %ld: %s\n", frame, why.c_str());
        }
    }
}

bool RunWindow::Finish(long frames) const {
    const auto& m = *m_impl;
    if (m.failed) return false;
    if (m.written == m.captures.size()) return true;
    for (const auto& [frame, file] : m.captures) {
        if (frame > frames) {
            std::fprintf(stderr, "ardel: the run ended after frame %ld; no window capture of frame %ld (%s)\n", frames,
                         frame, file.c_str());
        }
    }
    return false;
}

#else

struct RunWindow::Impl {};

RunWindow::RunWindow(engine::Engine&, const std::string&, std::multimap<long, std::string>) { Require(); }

void RunWindow::Require() {
    throw UsageError("--window needs SDL2, and this ardel was built without it (Debian: libsdl2-dev, then configure "
                     "again with -DARDEL_WITH_SDL2=ON)");
}

void RunWindow::AfterFrame(long) {}
bool RunWindow::Finish(long) const { return false; }

#endif

RunWindow::~RunWindow() = default;

}  // namespace ardel::app
