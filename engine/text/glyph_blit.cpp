/*
 * Copies each quad of a finished layout from the atlas's coverage plane into the image, blending
 * one pixel at a time. It reads glyph pixel positions rather than uvs, so a layout whose uvs went
 * stale after a growth still draws correctly.
 */
#include "engine/text/glyph_blit.h"

#include <algorithm>
#include <cmath>

namespace ardel::engine::text {

void BlitGlyphs(const TextLayoutResult& layout, RgbaView image, Color32 color, int originX, int originY) {
    if (!layout.atlas || !image.pixels || color.a == 0) return;
    const GlyphAtlas& atlas = *layout.atlas;
    const std::uint8_t* plane = atlas.coverage().data();
    const int planeWidth = atlas.width();
    for (const GlyphQuad& q : layout.quads) {
        const Glyph& g = *q.glyph;
        // Quads sit on whole pixels; the quad's top edge is rect.yMax().
        const int left = originX + static_cast<int>(std::lround(q.rect.x));
        const int topRow = originY - static_cast<int>(std::lround(q.rect.yMax()));
        // Clips in glyph columns and rows before any pointer is used: a 10-wide glyph at left = -3
        // draws columns 3 to 9. A glyph wholly outside gets an empty range, and the loops do
        // nothing.
        const int c0 = std::max(0, -left), c1 = std::min(g.width, image.width - left);
        const int r0 = std::max(0, -topRow), r1 = std::min(g.height, image.height - topRow);
        for (int row = r0; row < r1; ++row) {
            const std::uint8_t* src = plane + static_cast<std::ptrdiff_t>(g.y + row) * planeWidth + g.x;
            std::uint8_t* dst = image.pixels + static_cast<std::ptrdiff_t>(topRow + row) * image.stride +
                                static_cast<std::ptrdiff_t>(left) * 4;
            for (int col = c0; col < c1; ++col) {
                const unsigned cov = src[col];
                if (cov) BlendCoverage(dst + col * 4, color, cov);
            }
        }
    }
}

}  // namespace ardel::engine::text
