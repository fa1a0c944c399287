#pragma once
// Filled triangles into an Image: affine (perspective-free) texture
// coordinates, vertex colours, point or bilinear sampling with clamped or
// repeating edges, a clip rectangle, and straight-alpha blending.
//
// Positions are in image pixels, x to the right and y DOWN (row 0 at the
// top); pixel (i, j) is covered when its centre (i + 0.5, j + 0.5) is inside
// the triangle. Edges are integer functions over positions snapped to 1/256
// pixel, and a centre exactly on an edge belongs to the triangle only when
// that edge is a top edge (horizontal, interior below) or a left edge
// (interior to its right): two triangles sharing an edge cover each pixel
// along it exactly once, and the result is the same bytes on every machine.
//
// Blending (the one rule of the whole pipeline): textures and vertex colours
// carry straight (not premultiplied) alpha. The fragment is
//   c = vertex colour x tint, then src = texel x c    (per channel, x/255 rounded)
// and it is laid over the destination as
//   dst.rgb = (src.rgb * a + dst.rgb * (255 - a)) / 255   (rounded to nearest)
//   dst.a   = a + dst.a * (255 - a) / 255                   (rounded to nearest)
// with a = src.a; so over an opaque frame the frame stays opaque.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/base/math.h"
#include "engine/render/draw_list.h"
#include "engine/render/image.h"

namespace ardel::engine::render {

// The texture a draw reads and how. No texels means a white texture.
struct Sampler {
    const std::uint8_t* texels = nullptr;  // RGBA8, row 0 at the top
    int width = 0, height = 0;
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Clamp;
    static Sampler Of(const Texture2D* texture);
    static Sampler Of(const TextureRef& texture);
};

class Rasterizer {
public:
    explicit Rasterizer(Image& target);

    // Pixels outside it are left alone (nullopt: the whole image).
    void SetClip(std::optional<PixelRect> clip);
    // The part of the image this rasterizer writes (a band, a damaged
    // rectangle; nullopt: the whole image). Unlike the clip it does not move
    // where spans start: each pixel inside gets the bytes it gets when the
    // whole image is drawn, so bands and partial redraws match a full one.
    void SetScissor(std::optional<PixelRect> scissor);
    void SetSampler(const Sampler& sampler) { m_sampler = sampler; }
    // Multiplies every vertex colour (the shader's constant colour).
    void SetTint(Color32 tint) { m_tint = tint; }

    void DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
    // Triangles over `vertices`, three indices each; indices past the end
    // and a trailing incomplete triangle are skipped.
    void DrawTriangles(const std::vector<RasterVertex>& vertices, const std::vector<std::uint32_t>& indices) {
        DrawIndexed(vertices, indices);
    }
    void DrawIndexed(std::span<const RasterVertex> vertices, std::span<const std::uint32_t> indices);

    // Span loops in SIMD (on by default) or the scalar reference loops; both
    // give the same bytes. For tests and benchmarks; process-wide.
    static void SetSimd(bool on);
    static bool simd();
    // The instruction set the SIMD loops use ("AVX2", ...).
    static const char* SimdTarget();

    // Pixels written since construction (covered pixels, blended or not).
    std::uint64_t pixelsDrawn() const { return m_pixelsDrawn; }

private:
    // Two triangles of one flat-coloured quad whose sides and uvs run along
    // the axes (the UI's images and glyphs): the pixels are the half-open
    // rect, and no edge tests are needed per row. False when the six indices
    // are not such a quad; the triangles are then drawn one by one.
    bool DrawAxisQuad(const RasterVertex& bl, const RasterVertex& tl, const RasterVertex& tr, const RasterVertex& br);
    Image& m_target;
    PixelRect m_clip;
    PixelRect m_scissor;
    Sampler m_sampler;
    Color32 m_tint{255, 255, 255, 255};
    std::uint64_t m_pixelsDrawn = 0;
};

// x/255 rounded to nearest, exact for x in 0..255*255.
inline std::uint32_t Div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

}  // namespace ardel::engine::render
