/*
 * Turns code points into packed glyph bitmaps. GetGlyph takes the index and bitmap from the font,
 * Place finds room on a shelf, growing the plane when none fits, and the pixels are copied in.
 * Later requests are answered from a map, or from a pointer table for code points below 128. Each
 * new glyph or growth raises m_version, which texture() compares with the version it last built
 * from, so a batch of new glyphs costs one rebuild at the next call.
 */
#include "engine/text/glyph_atlas.h"

#include <algorithm>
#include <cstring>

#include "engine/assets/assets.h"
#include "engine/base/log.h"

namespace ardel::engine::text {

// The initialisers rely on member order: m_pixelSize is clamped before the metrics are read with
// it, and m_width and m_height have their starting values before the coverage is sized from them.
GlyphAtlas::GlyphAtlas(Font& font, int pixelSize)
    : m_font(&font), m_pixelSize(Font::ClampPixelSize(pixelSize)), m_metrics(font.Metrics(m_pixelSize)),
      m_coverage(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0) {
    m_texture = std::make_shared<Texture2D>(font.name() + "@" + std::to_string(m_pixelSize), 1, 1);
}

GlyphAtlas::~GlyphAtlas() = default;

const Glyph* GlyphAtlas::Find(char32_t codepoint) const {
    if (codepoint < m_ascii.size()) return m_ascii[codepoint];
    auto it = m_glyphs.find(codepoint);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

const Glyph& GlyphAtlas::GetGlyph(char32_t codepoint) {
    if (const Glyph* known = Find(codepoint)) return *known;
    Glyph g;
    g.codepoint = codepoint;
    g.index = m_font->GlyphIndex(codepoint);
    GlyphBitmap bm = m_font->Render(m_pixelSize, g.index);
    g.advance = bm.advance;
    g.left = bm.left;
    g.top = bm.top;
    if (bm.width > 0 && bm.height > 0) {
        int x = 0, y = 0;
        // Place may grow the plane, which replaces m_coverage and can change m_width, so the
        // destination is worked out only after it returns. On failure width and height stay 0 but
        // the advance is kept, so layout leaves a gap without a quad.
        if (Place(bm.width, bm.height, x, y)) {
            g.width = bm.width;
            g.height = bm.height;
            g.x = x;
            g.y = y;
            for (int row = 0; row < bm.height; ++row) {
                std::memcpy(m_coverage.data() + static_cast<std::size_t>(y + row) * static_cast<std::size_t>(m_width) +
                                static_cast<std::size_t>(x),
                            bm.coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(bm.width),
                            static_cast<std::size_t>(bm.width));
            }
        } else {
            Log::Warning("glyph atlas " + m_font->name() + "@" + std::to_string(m_pixelSize) +
                         " is full: a glyph is drawn as nothing");
        }
    }
    ++m_version;
    auto [it, inserted] = m_glyphs.emplace(codepoint, g);
    // Map elements keep their address through a rehash, so this pointer and the returned reference
    // survive later insertions.
    if (codepoint < m_ascii.size()) m_ascii[codepoint] = &it->second;
    return it->second;
}

float GlyphAtlas::Kerning(const Glyph& left, const Glyph& right) {
    if (left.index == 0 || right.index == 0 || !m_font->hasKerning()) return 0;
    // The left index fills the upper 32 bits, so the pairs (5, 7) and (7, 5) are cached apart.
    const std::uint64_t key = (static_cast<std::uint64_t>(left.index) << 32) | right.index;
    auto it = m_kerning.find(key);
    if (it != m_kerning.end()) return it->second;
    const float k = m_font->Kerning(m_pixelSize, left.index, right.index);
    m_kerning.emplace(key, k);
    return k;
}

Rect GlyphAtlas::UvRect(const Glyph& g) const {
    const auto w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    // Rows count down and v counts up, so v starts at the glyph's bottom edge: y 0 and height 12
    // in a 256-high atlas give v = 1 - 12/256 = 0.953.
    return {static_cast<float>(g.x) / w, 1.0f - static_cast<float>(g.y + g.height) / h, static_cast<float>(g.width) / w,
            static_cast<float>(g.height) / h};
}

bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    const int pw = w + kPadding, ph = h + kPadding;
    for (;;) {
        // The lowest shelf that is tall enough without wasting more than half
        // of its height keeps rows of similar glyphs together.
        Shelf* best = nullptr;
        for (auto& s : m_shelves) {
            // With padding a 10 x 12 glyph needs 11 x 13, so it accepts shelves 13 to 26 high.
            if (s.height >= ph && s.height <= ph * 2 && s.cursor + pw <= m_width && (!best || s.height < best->height))
                best = &s;
        }
        if (!best && m_nextShelfY + ph <= m_height && pw <= m_width) {
            m_shelves.push_back({m_nextShelfY, ph, 0});
            m_nextShelfY += ph;
            best = &m_shelves.back();
        }
        if (best) {
            x = best->cursor;
            y = best->y;
            best->cursor += pw;
            return true;
        }
        if (m_width >= Texture2D::kMaxSize && m_height >= Texture2D::kMaxSize) return false;
        Grow();
    }
}

void GlyphAtlas::Grow() {
    // 256 x 256 becomes 512 x 256, then 512 x 512. Extra width lengthens the existing shelves;
    // extra height makes room for new ones.
    const int newWidth = m_width <= m_height && m_width < Texture2D::kMaxSize ? m_width * 2 : m_width;
    const int newHeight = newWidth == m_width ? std::min(m_height * 2, Texture2D::kMaxSize) : m_height;
    std::vector<std::uint8_t> grown(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight), 0);
    for (int row = 0; row < m_height; ++row) {
        std::memcpy(grown.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(newWidth),
                    m_coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width),
                    static_cast<std::size_t>(m_width));
    }
    m_coverage = std::move(grown);
    m_width = newWidth;
    m_height = newHeight;
    ++m_version;
    m_growVersion = m_version;
}

const std::shared_ptr<Texture2D>& GlyphAtlas::texture() {
    if (m_textureVersion != m_version) {
        std::vector<std::uint8_t> rgba(m_coverage.size() * 4);
        for (std::size_t i = 0; i < m_coverage.size(); ++i) {
            rgba[i * 4 + 0] = 255;
            rgba[i * 4 + 1] = 255;
            rgba[i * 4 + 2] = 255;
            rgba[i * 4 + 3] = m_coverage[i];
        }
        m_texture->Reinitialize(m_width, m_height, TextureFormat::RGBA32, std::move(rgba));
        m_textureVersion = m_version;
    }
    return m_texture;
}

}  // namespace ardel::engine::text
