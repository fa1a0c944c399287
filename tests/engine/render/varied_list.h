/*
 * Builds one fixed picture as a draw list for render tests. MakeVariedTexture fills a texture by
 * formula, AddQuad turns a rectangle into two triangles, and FillVariedList resets the list and
 * then appends solid quads, textured quads, glyph quads and a triangle fan, in that order. Nothing
 * is random: the content depends only on the size and the two textures passed in, so equal
 * arguments describe the same picture.
 */
#pragma once
// A draw list that goes through every span loop: opaque and blended solid
// quads, vertex-colour gradients, textures sampled nearest and bilinear,
// clamped and repeating, tinted and plain, unscaled texel rows (glyph-like
// coverage), rotated triangles, clips, and positions off pixel centres.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/render/draw_list.h"

namespace ardel::test {

namespace render = engine::render;

struct VariedTexture {
    std::vector<std::uint8_t> texels;
    int width = 0, height = 0;
};

// Texels are four bytes each, row after row without padding. Values come from x and y and wrap to
// a byte: glyph texel (7, 1) gets coverage 259 + 11 = 270, stored as 14. The other kind keeps
// alpha between 40 and 255, so none of its texels is fully transparent.
inline VariedTexture MakeVariedTexture(int w, int h, bool glyph) {
    VariedTexture t{std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4), w, h};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = t.texels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            if (glyph) {  // white with coverage, zero around the edge
                p[0] = p[1] = p[2] = 255;
                p[3] = (x == 0 || y == 0) ? 0 : static_cast<std::uint8_t>((x * 37 + y * 11) & 255);
            } else {
                p[0] = static_cast<std::uint8_t>(x * 13);
                p[1] = static_cast<std::uint8_t>(y * 29);
                p[2] = static_cast<std::uint8_t>((x ^ y) * 7);
                p[3] = static_cast<std::uint8_t>(40 + ((x + y * 3) % 216));
            }
        }
    }
    return t;
}

// v runs against y: v0 belongs to the y1 edge and v1 to the y0 edge. Colours start at (x0, y1) and
// go on through (x0, y0), (x1, y0) and (x1, y1). Indices count from the quad's own first vertex,
// which is why base is passed along with them.
inline void AddQuad(render::DrawList& list, const render::DrawState& state, float x0, float y0, float x1, float y1,
                    float u0, float v0, float u1, float v1, std::array<engine::Color32, 4> colours) {
    const render::RasterVertex q[4] = {{x0, y1, u0, v0, colours[0]},
                                       {x0, y0, u0, v1, colours[1]},
                                       {x1, y0, u1, v1, colours[2]},
                                       {x1, y1, u1, v0, colours[3]}};
    const std::uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
    const std::uint32_t base = list.AddVertices(q);
    list.AddTriangles(state, idx, base, 4);
}

// Textures must outlive the list (it points at their texels).
inline void FillVariedList(render::DrawList& list, int w, int h, const VariedTexture& picture,
                           const VariedTexture& glyph) {
    using engine::Color32;
    list.Reset(w, h, {20, 30, 40, 255});
    const Color32 white{255, 255, 255, 255};
    render::DrawState solid;
    AddQuad(list, solid, 2, 3, w * 0.6f, h * 0.5f, 0, 0, 1, 1, {{{200, 10, 10, 255}, {200, 10, 10, 255}, {200, 10, 10, 255}, {200, 10, 10, 255}}});
    // Alpha 130 lies partly over the opaque quad: at 100 x 100 the two share x 30 to 60 and y 20
    // to 50.
    AddQuad(list, solid, w * 0.3f, h * 0.2f, w - 3.0f, h * 0.9f, 0, 0, 1, 1,
            {{{10, 200, 90, 130}, {10, 200, 90, 130}, {10, 200, 90, 130}, {10, 200, 90, 130}}});
    AddQuad(list, solid, 5.5f, h * 0.55f, w * 0.8f, h - 4.25f, 0, 0, 1, 1,
            {{{255, 0, 0, 255}, {0, 255, 0, 200}, {0, 0, 255, 120}, {255, 255, 0, 60}}});
    for (int f = 0; f < 2; ++f) {
        for (int r = 0; r < 2; ++r) {
            render::DrawState tex;
            tex.texture = {picture.texels.data(), picture.width, picture.height,
                           f ? engine::FilterMode::Bilinear : engine::FilterMode::Point,
                           r ? engine::TextureWrapMode::Repeat : engine::TextureWrapMode::Clamp, 7, 1};
            tex.tint = r ? Color32{255, 200, 160, 230} : white;
            const float x = 4.0f + f * w * 0.45f, y = 6.0f + r * h * 0.45f;
            // u starts below 0 and ends above 1, so both wrap modes get coordinates outside the
            // texture.
            AddQuad(list, tex, x, y, x + w * 0.43f, y + h * 0.41f, -0.2f, 0.1f, r ? 2.5f : 1.1f, 0.9f,
                    {{white, white, white, white}});
            AddQuad(list, tex, x + 3, y + 2, x + w * 0.3f, y + h * 0.3f, 0, 0, 1, 1,
                    {{{255, 120, 0, 255}, {0, 255, 120, 255}, {120, 0, 255, 200}, {255, 255, 255, 90}}});
        }
    }
    // Unscaled rows of a glyph-like texture, tinted and plain.
    render::DrawState g;
    g.texture = {glyph.texels.data(), glyph.width, glyph.height, engine::FilterMode::Bilinear,
                 engine::TextureWrapMode::Clamp, 8, 1};
    for (int i = 0; i < 3; ++i) {
        const float x = 7.0f + i * 19.0f, y = h * 0.35f + i * 5.0f;
        const Color32 c = i == 0 ? white : Color32{30, 60, static_cast<std::uint8_t>(90 * i), 255};
        // The full uv range spans exactly the texture's size in pixels, one texel per pixel. y can
        // still be fractional, such as 22.4 for the first quad at h = 64.
        AddQuad(list, g, x, y, x + glyph.width, y + glyph.height, 0, 0, 1, 1, {{c, c, c, c}});
    }
    // Rotated triangles, one clipped.
    render::DrawState rot;
    rot.texture = {picture.texels.data(), picture.width, picture.height, engine::FilterMode::Bilinear,
                   engine::TextureWrapMode::Clamp, 7, 1};
    const float cx = w * 0.5f, cy = h * 0.5f, rad = std::min(w, h) * 0.45f;
    std::vector<render::RasterVertex> fan;
    std::vector<std::uint32_t> idx;
    for (int i = 0; i < 7; ++i) {
        // The last angle is 0.3 + 6 * 0.9 = 5.7 radians, short of a full turn from 0.3, so the fan
        // keeps an open wedge.
        const float a = 0.3f + i * 0.9f;
        fan.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a), 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a),
                       {static_cast<std::uint8_t>(i * 36), 200, 255, static_cast<std::uint8_t>(120 + i * 19)}});
    }
    // The centre must follow the seven rim vertices, because the triangles name it as index 7: (7,
    // 0, 1) up to (7, 5, 6).
    fan.push_back({cx, cy, 0.5f, 0.5f, white});
    for (std::uint32_t i = 0; i + 1 < 7; ++i) {
        idx.insert(idx.end(), {7, i, i + 1});
    }
    // The clip belongs to the state shared by all six triangles. Integer division keeps it on
    // whole pixels: 100 x 60 gives 20, 10, 75, 52.
    rot.clip = render::PixelRect{w / 5, h / 6, w - w / 4, h - h / 7};
    const std::uint32_t base = list.AddVertices(fan);
    list.AddTriangles(rot, idx, base, static_cast<std::uint32_t>(fan.size()));
}

}  // namespace ardel::test
