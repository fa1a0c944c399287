/*
 * Loads fonts through FreeType and answers for metrics, kerning, glyph bitmaps and per-size
 * atlases. A Font owns its bytes, a private FreeType library and one face, whose current pixel
 * size is shared state: the methods that depend on it call SetSize first. Fonts come from bytes, a
 * file, a font asset or the default path, and the last two are cached in globals, each group under
 * its own mutex. Those mutexes guard the lookup and loading, not later use of a Font. Loading
 * failures throw FontError, while implausible numbers from a damaged font are replaced or zeroed.
 */
#include "engine/text/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <mutex>

#include "engine/assets/assets.h"
#include "engine/base/blob.h"
#include "engine/text/glyph_atlas.h"

namespace ardel::engine::text {

namespace {

// 26.6 fixed point to pixels.
float Px(FT_Pos v) { return static_cast<float>(v) / 64.0f; }

// Guards the three default-font globals below.
std::mutex g_defaultMutex;
std::filesystem::path g_defaultPath;        // the setter's value
std::shared_ptr<Font> g_default;            // loaded from g_defaultLoadedFrom
std::filesystem::path g_defaultLoadedFrom;

std::mutex g_assetMutex;
// The weak pointer tells when the asset is gone. The map key is a bare address, which a later
// asset could reuse, so an expired entry must be dropped before lookup.
struct AssetEntry {
    std::weak_ptr<const engine::Font> asset;
    std::shared_ptr<Font> font;
};
std::map<const engine::Font*, AssetEntry> g_assetFonts;

}  // namespace

// Closes the face before the library it came from. Null members are skipped, so it also cleans up
// after a constructor that threw halfway.
struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

int Font::ClampPixelSize(int size) { return std::clamp(size, kMinPixelSize, kMaxPixelSize); }

Font::Font(std::string bytes, std::string name, int nominalSize)
    : m_bytes(std::move(bytes)), m_name(std::move(name)), m_nominalSize(ClampPixelSize(nominalSize)),
      m_face(std::make_unique<Face>()) {
    // A library per font: faces of different fonts never share FreeType state.
    if (FT_Init_FreeType(&m_face->library) != 0) throw FontError("cannot start FreeType");
    if (m_bytes.empty()) throw FontError("font " + m_name + ": no bytes");
    // FreeType reads from this memory for as long as the face is open and makes no copy, so
    // m_bytes must stay unchanged and outlive the face.
    FT_Error err = FT_New_Memory_Face(m_face->library, reinterpret_cast<const FT_Byte*>(m_bytes.data()),
                                      static_cast<FT_Long>(m_bytes.size()), 0, &m_face->face);
    if (err != 0) {
        // Nothing was opened, so the destructor must not try to close a face.
        m_face->face = nullptr;
        throw FontError("font " + m_name + ": not a font FreeType reads (error " + std::to_string(err) + ")");
    }
    if (!FT_IS_SCALABLE(m_face->face)) throw FontError("font " + m_name + ": has no scalable outlines");
    if (m_face->face->num_glyphs <= 0) throw FontError("font " + m_name + ": has no glyphs");
    if (FT_Select_Charmap(m_face->face, FT_ENCODING_UNICODE) != 0)
        throw FontError("font " + m_name + ": has no Unicode character map");
    if (m_face->face->units_per_EM == 0) throw FontError("font " + m_name + ": its units per em is 0");
    // The face has no usable size metrics until a size is set.
    SetSize(m_nominalSize);
}

Font::~Font() = default;

std::shared_ptr<Font> Font::FromBytes(std::string bytes, std::string name, int nominalSize) {
    return std::shared_ptr<Font>(new Font(std::move(bytes), std::move(name), nominalSize));
}

std::shared_ptr<Font> Font::FromFile(const std::filesystem::path& path, int nominalSize) {
    // With the error code, a path that cannot be examined is reported as a FontError like a
    // missing file, not as a filesystem exception.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw FontError("no font file " + path.string());
    auto bytes = ReadFileBytes(path);
    if (!bytes) throw FontError("cannot read font file " + path.string());
    return FromBytes(std::move(*bytes), path.stem().string(), nominalSize);
}

std::shared_ptr<Font> Font::ForAsset(const std::shared_ptr<const engine::Font>& asset) {
    if (!asset) throw FontError("no font asset");
    if (asset->destroyed()) throw FontError("font asset " + asset->name() + " is destroyed");
    // An asset without data stands for the default font. This returns before the asset lock is
    // taken, so the two mutexes are never held together.
    if (asset->data().empty()) return Default();
    std::lock_guard lock(g_assetMutex);
    for (auto it = g_assetFonts.begin(); it != g_assetFonts.end();) {
        it = it->second.asset.expired() ? g_assetFonts.erase(it) : std::next(it);
    }
    auto& entry = g_assetFonts[asset.get()];
    if (!entry.font) {
        // Loading runs under the lock, so two threads asking for one asset share a single Font. If
        // it throws, the new entry is left with an empty weak pointer, counts as expired and is
        // swept out by the next call.
        entry.font = FromBytes(asset->data(), asset->name(), asset->fontSize());
        entry.asset = asset;
    }
    return entry.font;
}

// The path set by SetDefaultFontPath wins, then a non-empty environment variable, then the
// built-in path.
std::filesystem::path Font::DefaultFontPath() {
    {
        std::lock_guard lock(g_defaultMutex);
        if (!g_defaultPath.empty()) return g_defaultPath;
    }
    if (const char* env = std::getenv("ARDEL_DEFAULT_FONT"); env && *env) return env;
    return kDejaVuSansPath;
}

void Font::SetDefaultFontPath(std::filesystem::path path) {
    std::lock_guard lock(g_defaultMutex);
    // Only records the path; the next Default() notices the difference and loads it. Fonts already
    // handed out stay alive with their holders.
    g_defaultPath = std::move(path);
}

std::shared_ptr<Font> Font::Default() {
    // Must come before the lock: DefaultFontPath takes the same mutex, which is not recursive.
    const auto path = DefaultFontPath();
    std::lock_guard lock(g_defaultMutex);
    if (!g_default || g_defaultLoadedFrom != path) {
        try {
            g_default = FromFile(path);
        } catch (const FontError& e) {
            throw FontError(std::string("the default font: ") + e.what() +
                            " (install fonts-dejavu-core, or name a font with --default-font or ARDEL_DEFAULT_FONT)");
        }
        // Recorded only after a successful load. After a failure the old pair stays as it was, so
        // the next call tries the new path again.
        g_defaultLoadedFrom = path;
    }
    return g_default;
}

std::string Font::familyName() const {
    const char* family = m_face->face->family_name;
    return family ? family : m_name;
}

bool Font::hasKerning() const { return FT_HAS_KERNING(m_face->face); }

// Changes the face for all later calls, and skips FreeType when the size is already set. The
// current size is updated only on success, so it keeps matching the face.
void Font::SetSize(int pixelSize) {
    pixelSize = ClampPixelSize(pixelSize);
    if (pixelSize == m_currentSize) return;
    if (FT_Set_Pixel_Sizes(m_face->face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
        throw FontError("font " + m_name + ": cannot be set to " + std::to_string(pixelSize) + " pixels");
    m_currentSize = pixelSize;
}

// Ascender is positive and descender negative, measured from the baseline. At size 20 the
// fallbacks are 16 and -4.
FaceMetrics Font::Metrics(int pixelSize) {
    SetSize(pixelSize);
    const FT_Size_Metrics& m = m_face->face->size->metrics;
    FaceMetrics out{Px(m.ascender), Px(m.descender), Px(m.height)};
    // Damaged tables can give nonsense; keep lines readable and finite.
    if (!std::isfinite(out.ascender) || out.ascender <= 0 || out.ascender > 4 * m_currentSize)
        out.ascender = static_cast<float>(std::lround(0.8 * m_currentSize));
    if (!std::isfinite(out.descender) || out.descender > 0 || out.descender < -4.0f * m_currentSize)
        out.descender = -static_cast<float>(std::lround(0.2 * m_currentSize));
    // Rounding each metric apart can leave the height a pixel short of the
    // ascender and descender it must hold.
    if (!std::isfinite(out.lineHeight) || out.lineHeight > 8 * m_currentSize) out.lineHeight = 0;
    // With ascender 19, descender -5 and height 23, the line height becomes 24. A height zeroed
    // above is also filled in here.
    out.lineHeight = std::max(out.lineHeight, out.ascender - out.descender);
    return out;
}

unsigned Font::GlyphIndex(char32_t codepoint) const {
    return FT_Get_Char_Index(m_face->face, static_cast<FT_ULong>(codepoint));
}

float Font::Kerning(int pixelSize, unsigned left, unsigned right) {
    // Index 0 is the missing-glyph box, which has no pairs.
    if (!hasKerning() || left == 0 || right == 0) return 0;
    SetSize(pixelSize);
    FT_Vector delta{};
    if (FT_Get_Kerning(m_face->face, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    const float k = Px(delta.x);
    // At size 20 a shift of more than 80 pixels is taken for damage and dropped.
    return std::abs(k) > 4.0f * static_cast<float>(m_currentSize) ? 0 : k;
}

// Returns an empty bitmap with no advance if the glyph cannot be loaded or rendered, so one bad
// glyph does not stop the text.
GlyphBitmap Font::Render(int pixelSize, unsigned glyphIndex) {
    SetSize(pixelSize);
    GlyphBitmap out;
    FT_Face face = m_face->face;
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_DEFAULT) != 0) return out;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return out;
    const FT_GlyphSlot slot = face->glyph;
    const float advance = Px(slot->advance.x);
    // Set before the bitmap is checked, so a space, which has no pixels, still moves the pen. At
    // size 20 an advance beyond 160 pixels counts as 0.
    out.advance = std::isfinite(advance) && std::abs(advance) <= 8.0f * static_cast<float>(m_currentSize) ? advance : 0;
    const FT_Bitmap& bm = slot->bitmap;
    // Only 8-bit grey comes out of the normal render mode; a bitmap of another
    // kind, or an absurd one from a damaged font, is drawn as nothing.
    const auto limit = static_cast<unsigned>(8 * m_currentSize + 16);
    // The limit is 176 pixels a side at size 20; it keeps a damaged glyph from forcing a huge
    // allocation.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0 || bm.width > limit || bm.rows > limit)
        return out;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    // Rows are packed at exactly width bytes, while FreeType's pitch may include padding, hence
    // the copy row by row.
    out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int row = 0; row < out.height; ++row) {
        const unsigned char* src = bm.pitch >= 0 ? bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch
                                                 : bm.buffer + static_cast<std::ptrdiff_t>(out.height - 1 - row) * -bm.pitch;
        std::copy(src, src + out.width, out.coverage.begin() + static_cast<std::ptrdiff_t>(row) * out.width);
    }
    return out;
}

// Goes through the atlas, so the result comes from the glyph kept for that size.
float Font::Advance(int pixelSize, char32_t codepoint) { return Atlas(pixelSize).GetGlyph(codepoint).advance; }

GlyphAtlas& Font::Atlas(int pixelSize) {
    // Clamped before the lookup, so out-of-range requests share the atlas of the nearest allowed
    // size.
    pixelSize = ClampPixelSize(pixelSize);
    auto& slot = m_atlases[pixelSize];
    // Made on first use. The atlas is held by pointer, so a returned reference stays good as other
    // sizes are added, but not beyond the life of this Font.
    if (!slot) slot = std::make_unique<GlyphAtlas>(*this, pixelSize);
    return *slot;
}

}  // namespace ardel::engine::text
