#pragma once
// The window's GL side: an OpenGL 3.3 core context (OpenGL ES 3.0 where only
// that exists) made through SDL2 on the window, and the GL backend drawing
// the frame's draw list into it. A frame whose list equals the last one
// shown is not drawn again nor presented (the window keeps showing it).
// A frame is drawn when presented and shown at the next present (or when
// ShowPending is called), so that the GL draws it while the engine runs the
// next frame; a frame read back is shown at once.
//
// Built only with SDL2 and libepoxy (ARDEL_WITH_GL).
#include <memory>
#include <string>

#include "engine/render/draw_list.h"
#include "engine/render/image.h"

struct SDL_Window;

namespace ardel::engine::render::gl {
class GlRenderer;
}

namespace ardel::engine::window {

class GlSurface {
public:
    // Makes the context on a window created with SDL_WINDOW_OPENGL; throws
    // std::runtime_error saying why when no usable context can be made.
    explicit GlSurface(SDL_Window* window);
    ~GlSurface();
    GlSurface(const GlSurface&) = delete;
    GlSurface& operator=(const GlSurface&) = delete;

    // Draws and presents the list; with `readBack`, the frame's pixels as
    // drawn (RGBA8 rows top first, alpha 255). False when the frame equalled
    // the last one and nothing was drawn.
    bool Present(const render::DrawList& list, render::Image* readBack);
    // Shows the frame drawn last, if it is not shown yet.
    void ShowPending();

    // GL_RENDERER and GL_VERSION.
    const std::string& rendererName() const;
    const std::string& versionName() const;

private:
    SDL_Window* m_window;
    void* m_context = nullptr;
    std::unique_ptr<render::gl::GlRenderer> m_renderer;
    render::DrawList m_shown;
    bool m_hasShown = false;
    bool m_pending = false;  // drawn, not swapped yet
};

}  // namespace ardel::engine::window
