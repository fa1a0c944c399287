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
    Impl(engine::Engine& e, const std::string& title, std::multimap<long, std::string> c, Renderer renderer)
        : engine(e),
          window(Desktop().openWindow(e, title, renderer != Renderer::Software, &whyNotGl)),
          captures(std::move(c)) {}
    std::string whyNotGl;
    engine::Engine& engine;
    std::unique_ptr<DesktopWindow> window;
    std::multimap<long, std::string> captures;
    std::size_t written = 0;
    bool failed = false;
};

RunWindow::RunWindow(engine::Engine& engine, const std::string& title, std::multimap<long, std::string> captures,
                     Renderer renderer)
    : m_impl(std::make_unique<Impl>(engine, title, std::move(captures), renderer)) {
    const DesktopWindow& w = *m_impl->window;
    if (w.gl()) {
        engine::Log::Info("ardel: the window draws with OpenGL: GL_RENDERER " + w.glRenderer() + ", GL_VERSION " +
                          w.glVersion());
    } else if (renderer == Renderer::Gl) {
        throw std::runtime_error("--renderer gl: " + m_impl->whyNotGl);
    } else if (renderer == Renderer::Any) {
        engine::Log::Info("ardel: the window draws with the software renderer: " + m_impl->whyNotGl);
    }
}

void RunWindow::Require() {}

void RunWindow::AfterFrame(long frame) {
    auto& m = *m_impl;
    m.window->PumpEvents();
    auto& renderer = engine::render::FrameRenderer::Of(m.engine);
    const bool gl = m.window->gl();
    auto [first, last] = m.captures.equal_range(frame);
    engine::render::Image shown;
    engine::render::Image* readBack = first == last ? nullptr : &shown;
    if (gl) {
        m.window->Present(renderer.Collect(), readBack);
    } else {
        m.window->Present(renderer.Render(), readBack);
    }
    if (!readBack) return;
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

RunWindow::RunWindow(engine::Engine&, const std::string&, std::multimap<long, std::string>, Renderer) { Require(); }

void RunWindow::Require() {
    throw UsageError("--window needs SDL2, and this ardel was built without it (Debian: libsdl2-dev, then configure "
                     "again with -DARDEL_WITH_SDL2=ON)");
}

void RunWindow::AfterFrame(long) {}
bool RunWindow::Finish(long) const { return false; }

#endif

RunWindow::~RunWindow() = default;

}  // namespace ardel::app
