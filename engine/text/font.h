#pragma once
// A font face read through FreeType: from a file, from bytes, from a content
// font asset, or the default font (DejaVu Sans unless a setting names
// another). A Font answers metrics at a pixel size and keeps one GlyphAtlas
// per size, where glyphs are rasterised once, on first use.
//
// A Font is used from one thread at a time (the main thread in a running
// engine); the default-font setting and the asset cache are safe from any.
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ardel::engine {
class Font;  // the content asset (engine/assets/assets.h)
}

namespace ardel::engine::text {

class GlyphAtlas;

// Bytes that are not a font FreeType reads, a missing file, a font without
// scalable outlines or without a Unicode character map.
class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Line metrics at one pixel size, in pixels; descender is negative (below the
// baseline), lineHeight is the distance from one baseline to the next.
struct FaceMetrics {
    float ascender = 0, descender = 0, lineHeight = 0;
};

// One glyph's coverage, 8 bits a pixel, row 0 at the top. `left` is the
// distance from the pen to the bitmap's left edge, `top` from the baseline
// up to its top row; `advance` moves the pen to the next glyph.
struct GlyphBitmap {
    int width = 0, height = 0, left = 0, top = 0;
    float advance = 0;
    std::vector<unsigned char> coverage;
};

class Font {
public:
    // Pixel sizes are clamped to this range: a size from content never makes
    // FreeType render a glyph of gigabytes.
    static constexpr int kMinPixelSize = 1;
    static constexpr int kMaxPixelSize = 512;
    static int ClampPixelSize(int size);

    // Throw FontError for anything that is not a usable font.
    static std::shared_ptr<Font> FromFile(const std::filesystem::path& path, int nominalSize = 16);
    static std::shared_ptr<Font> FromBytes(std::string bytes, std::string name, int nominalSize = 16);
    // The face of a content font asset: its TrueType/OpenType bytes (copied, so
    // destroying the asset leaves this font whole), or the default font for a
    // described font, which carries no bytes. The same asset gives the same
    // Font while the asset lives.
    static std::shared_ptr<Font> ForAsset(const std::shared_ptr<const engine::Font>& asset);

    // The default font, loaded once; throws FontError when its file is
    // missing or damaged.
    static std::shared_ptr<Font> Default();
    // The default font's file: the path set here when not empty, else the
    // ARDEL_DEFAULT_FONT environment variable when set, else Debian's DejaVu Sans.
    static std::filesystem::path DefaultFontPath();
    static void SetDefaultFontPath(std::filesystem::path path);
    static constexpr const char* kDejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The font file's bytes.
    const std::string& bytes() const { return m_bytes; }
    // The file's stem or the asset's name.
    const std::string& name() const { return m_name; }
    std::string familyName() const;
    // The size the font's own description gives (a content font's fontSize),
    // used where no size is asked for.
    int nominalSize() const { return m_nominalSize; }
    bool hasKerning() const;

    FaceMetrics Metrics(int pixelSize);
    // 0 (the font's missing-glyph box) for a character the font lacks.
    unsigned GlyphIndex(char32_t codepoint) const;
    // The horizontal adjustment between two glyphs, in pixels (usually
    // negative or 0).
    float Kerning(int pixelSize, unsigned left, unsigned right);
    // Rasterises one glyph (hinted, anti-aliased); a glyph FreeType cannot
    // load comes back empty with no advance.
    GlyphBitmap Render(int pixelSize, unsigned glyphIndex);
    float Advance(int pixelSize, char32_t codepoint);

    // The atlas of this font at a pixel size (clamped), made on first use.
    GlyphAtlas& Atlas(int pixelSize);

private:
    struct Face;
    Font(std::string bytes, std::string name, int nominalSize);
    void SetSize(int pixelSize);

    std::string m_bytes;  // FreeType reads the face from these bytes while it lives
    std::string m_name;
    int m_nominalSize;
    std::unique_ptr<Face> m_face;
    int m_currentSize = 0;
    std::map<int, std::unique_ptr<GlyphAtlas>> m_atlases;
};

}  // namespace ardel::engine::text
