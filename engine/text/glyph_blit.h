#pragma once
// Draws laid-out text straight into an RGBA8 image from the atlas's coverage,
// the way a software renderer puts axis-aligned, unscaled glyphs on screen.
// Straight alpha: each channel becomes src * a + dst * (1 - a), with
// a = coverage x colour alpha; the image's alpha becomes a + dst_a * (1 - a).
#include <cstdint>

#include "engine/base/math.h"
#include "engine/text/text_layout.h"

namespace ardel::engine::text {

// Row 0 at the top; `stride` in bytes between rows.
struct RgbaView {
    std::uint8_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
};

// `originX`, `originY`: the image pixel (column, row) where the layout's
// point (0, 0) lands; layout y grows upwards, rows downwards. Pixels outside
// the image are left out.
void BlitGlyphs(const TextLayoutResult& layout, RgbaView image, Color32 color, int originX, int originY);

// One coverage pixel onto one RGBA pixel, as BlitGlyphs does it.
inline void BlendCoverage(std::uint8_t* dst, Color32 color, unsigned coverage) {
    const unsigned a = (coverage * color.a + 127) / 255;
    const unsigned inv = 255 - a;
    dst[0] = static_cast<std::uint8_t>((color.r * a + dst[0] * inv + 127) / 255);
    dst[1] = static_cast<std::uint8_t>((color.g * a + dst[1] * inv + 127) / 255);
    dst[2] = static_cast<std::uint8_t>((color.b * a + dst[2] * inv + 127) / 255);
    dst[3] = static_cast<std::uint8_t>(a + (dst[3] * inv + 127) / 255);
}

}  // namespace ardel::engine::text
