#include "engine/window/gl_surface.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <stdexcept>

#include "engine/render/gl/gl_renderer.h"

namespace ardel::engine::window {

namespace {

std::string SdlWhy() {
    const char* why = SDL_GetError();
    return why && *why ? why : "unknown SDL error";
}

SDL_GLContext MakeContext(SDL_Window* window, bool es) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    return SDL_GL_CreateContext(window);
}

}  // namespace

GlSurface::GlSurface(SDL_Window* window) : m_window(window) {
    SDL_GLContext context = MakeContext(window, false);
    if (!context) {
        const std::string core = SdlWhy();
        context = MakeContext(window, true);
        if (!context) throw std::runtime_error("no OpenGL 3.3 core or ES 3.0 context (" + core + ")");
    }
    m_context = context;
    try {
        if (SDL_GL_MakeCurrent(window, context) != 0) throw std::runtime_error("the GL context: " + SdlWhy());
        // The engine's clock paces the frames, not the display.
        SDL_GL_SetSwapInterval(0);
        m_renderer = std::make_unique<render::gl::GlRenderer>();
    } catch (...) {
        SDL_GL_DeleteContext(context);
        m_context = nullptr;
        throw;
    }
}

GlSurface::~GlSurface() {
    if (!m_context) return;
    SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context));
    m_renderer.reset();  // its textures and buffers go while the context is current
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

const std::string& GlSurface::rendererName() const { return m_renderer->rendererName(); }
const std::string& GlSurface::versionName() const { return m_renderer->versionName(); }

bool GlSurface::Present(const render::DrawList& list, render::Image* readBack) {
    if (m_hasShown && !readBack && list == m_shown) {
        ShowPending();
        return false;
    }
    ShowPending();  // the back buffer is this frame's from here on
    m_renderer->Draw(list);
    if (readBack) {
        // Read before swapping: afterwards the back buffer's contents are undefined.
        m_renderer->ReadPixels(list.width(), list.height(), *readBack);
        SDL_GL_SwapWindow(m_window);
    } else {
        // Shown at the next present: the GL draws the frame while the engine
        // runs the next one (a software GL waits for its drawing in the swap).
        glFlush();
        m_pending = true;
    }
    m_shown = list;
    m_hasShown = true;
    return true;
}

void GlSurface::ShowPending() {
    if (!m_pending) return;
    m_pending = false;
    SDL_GL_SwapWindow(m_window);
}

}  // namespace ardel::engine::window
