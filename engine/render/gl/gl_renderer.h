#pragma once
// The OpenGL backend: draws a DrawList with OpenGL 3.3 core (or OpenGL ES
// 3.0), functions loaded through libepoxy. It needs a current context (the
// window makes one through SDL2).
//
// The draws are the software backend's: one buffer of the frame's vertices,
// one draw call per batch (texture, tint and clip), the clip as a scissor,
// texel x vertex colour x tint in the fragment shader and the same
// straight-alpha blend (rgb by source alpha, alpha as a + dst.a * (1 - a)).
// A texture is uploaded once per generation (a texture of the same size is
// updated in place, as the glyph atlas grows its glyphs) and freed when the
// frames stop naming it.
//
// Built only with SDL2 and libepoxy (ARDEL_WITH_GL).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "engine/render/draw_list.h"
#include "engine/render/image.h"

namespace ardel::engine::render::gl {

struct GlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class GlRenderer {
public:
    // With the context current: compiles the shaders, makes the buffers.
    // Throws GlError (too old a GL, a shader that does not compile).
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // GL_RENDERER and GL_VERSION of the context.
    const std::string& rendererName() const { return m_renderer; }
    const std::string& versionName() const { return m_version; }

    // Draws the list into the bound framebuffer, whose size is the list's.
    void Draw(const DrawList& list);
    // The framebuffer's pixels, RGBA8 rows top first.
    void ReadPixels(int width, int height, Image& out);
    // Textures held on the GPU now.
    std::size_t textureCount() const { return m_textures.size(); }

private:
    struct Uploaded {
        unsigned texture = 0;
        std::uint64_t generation = 0;
        int width = 0, height = 0;
        std::uint64_t lastFrame = 0;
    };
    struct Program {
        unsigned id = 0;
        int uScreen = -1, uTint = -1;
    };
    static Program Link(const std::string& vertex, const std::string& fragment);
    unsigned Bind(const TextureRef& ref);

    std::string m_renderer, m_version;
    Program m_textured, m_plain;
    unsigned m_vao = 0, m_vbo = 0, m_ebo = 0;
    std::unordered_map<std::uint64_t, Uploaded> m_textures;
    std::uint64_t m_frame = 0;
};

}  // namespace ardel::engine::render::gl
