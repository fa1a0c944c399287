#pragma once
// The glyphs of one font at one pixel size, rasterised on first use into an
// 8-bit coverage plane, packed on shelves with a pixel of space between
// glyphs (so bilinear sampling never bleeds one into the next). When a glyph
// does not fit, the atlas doubles (width and height by turns) and keeps
// every earlier glyph at its pixel position.
//
// texture() is the same plane as a Texture2D: white RGB with the coverage in
// alpha, so "UI/Default" (texture x vertex colour) draws text in the vertex
// colour. UVs follow the engine's convention: (0, 0) is the texture's
// bottom-left, v grows upwards (row 0 of the pixels is v = 1).
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/math.h"
#include "engine/text/font.h"

namespace ardel::engine {
class Texture2D;
}

namespace ardel::engine::text {

struct Glyph {
    char32_t codepoint = 0;
    unsigned index = 0;  // the font's glyph index
    float advance = 0;
    int left = 0, top = 0;  // bearing: pen to left edge, baseline to top row
    int width = 0, height = 0;
    int x = 0, y = 0;  // top-left pixel in the atlas (row 0 at the top)
};

class GlyphAtlas {
public:
    static constexpr int kInitialSize = 256;
    static constexpr int kPadding = 1;

    GlyphAtlas(Font& font, int pixelSize);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    Font& font() const { return *m_font; }
    int pixelSize() const { return m_pixelSize; }
    const FaceMetrics& metrics() const { return m_metrics; }

    // The glyph of a code point, rasterised and packed the first time. The
    // reference stays valid while the atlas lives.
    const Glyph& GetGlyph(char32_t codepoint);
    // Null while the code point has not been asked for.
    const Glyph* Find(char32_t codepoint) const;
    // Kerning between two glyphs at this size, in pixels (cached per pair).
    float Kerning(const Glyph& left, const Glyph& right);

    // The glyph's rect in uv space (bottom-left origin) at the atlas's
    // current size.
    Rect UvRect(const Glyph& glyph) const;

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::size_t glyphCount() const { return m_glyphs.size(); }
    // Counts every change of the pixels' layout: a new glyph or a growth.
    // UVs worked out under an older version than the last growth's are stale.
    std::uint64_t version() const { return m_version; }
    std::uint64_t growVersion() const { return m_growVersion; }

    // W x H coverage bytes, row 0 at the top.
    const std::vector<std::uint8_t>& coverage() const { return m_coverage; }
    // The atlas as a texture, brought up to date with the coverage first. The
    // same Texture2D object for the atlas's whole life.
    const std::shared_ptr<Texture2D>& texture();

private:
    struct Shelf {
        int y, height, cursor;
    };
    bool Place(int w, int h, int& x, int& y);
    void Grow();

    Font* m_font;
    int m_pixelSize;
    FaceMetrics m_metrics;
    int m_width = kInitialSize, m_height = kInitialSize;
    std::vector<std::uint8_t> m_coverage;
    std::vector<Shelf> m_shelves;
    int m_nextShelfY = 0;
    std::unordered_map<char32_t, Glyph> m_glyphs;
    std::array<const Glyph*, 128> m_ascii{};
    std::unordered_map<std::uint64_t, float> m_kerning;
    std::uint64_t m_version = 0, m_growVersion = 0, m_textureVersion = ~std::uint64_t{0};
    std::shared_ptr<Texture2D> m_texture;
};

}  // namespace ardel::engine::text
