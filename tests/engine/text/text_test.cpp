// Fonts, glyph atlases and text layout on the installed DejaVu fonts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/assets/resources.h"
#include "engine/base/application.h"
#include "engine/text/font.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/glyph_blit.h"
#include "engine/text/text_layout.h"
#include "support/temp_dir.h"

namespace ardel::engine::text {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const fs::path kSans = Font::kDejaVuSansPath;
const fs::path kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text of each laid-out line, from its quads' code points (spaces have no
// quad, so they do not show).
std::vector<std::u32string> LineTexts(const TextLayoutResult& r) {
    std::vector<std::u32string> out;
    for (const auto& line : r.lines) {
        std::u32string s;
        for (std::uint32_t i = line.firstQuad; i < line.firstQuad + line.quadCount; ++i)
            s += r.quads[i].glyph->codepoint;
        out.push_back(s);
    }
    return out;
}

class TextTest : public ::testing::Test {
protected:
    std::shared_ptr<Font> sans = Font::FromFile(kSans);
};

TEST_F(TextTest, DejaVuSansMetricsAtThirtyTwoPixels) {
    // DejaVu Sans: ascender 1901, descender -483, M 1767 and i 569 units of 2048.
    const FaceMetrics m = sans->Metrics(32);
    EXPECT_NEAR(m.ascender, 1901.0 / 2048 * 32, 1.0);
    EXPECT_NEAR(m.descender, -483.0 / 2048 * 32, 1.0);
    EXPECT_GE(m.lineHeight, m.ascender - m.descender);
    EXPECT_EQ(sans->familyName(), "DejaVu Sans");
    EXPECT_NEAR(sans->Advance(32, U'M'), 1767.0 / 2048 * 32, 1.0);
    EXPECT_NEAR(sans->Advance(32, U'i'), 569.0 / 2048 * 32, 1.0);
    // Sizes are their own: twice the size, twice the advance.
    EXPECT_NEAR(sans->Advance(64, U'M'), 2 * sans->Advance(32, U'M'), 1.0);
    EXPECT_EQ(&sans->Atlas(32), &sans->Atlas(32));
    EXPECT_NE(&sans->Atlas(32), &sans->Atlas(64));
}

TEST_F(TextTest, KerningNarrowsAPair) {
    ASSERT_TRUE(sans->hasKerning());
    const float a = sans->Advance(32, U'A'), v = sans->Advance(32, U'V');
    const float av = TextLayout::PreferredSize("AV", *sans, 32).x;
    EXPECT_LT(av, a + v);
    // The pair's kerning moves the second glyph, not the first.
    TextSettings s;
    s.fontSize = 32;
    s.rect = {0, -100, 500, 100};
    auto r = TextLayout::Layout("AV", *sans, s);
    ASSERT_EQ(r.quads.size(), 2u);
    const auto& vGlyph = *r.quads[1].glyph;
    EXPECT_LT(r.quads[1].rect.x - static_cast<float>(vGlyph.left), a);
    // A font without the pair leaves it alone: "HH" is exactly two advances.
    EXPECT_FLOAT_EQ(TextLayout::PreferredSize("HH", *sans, 32).x, 2 * sans->Advance(32, U'H'));
}

struct WrapCase {
    const char* name;
    const char* text;
    const char* widthOf;  // the rect is as wide as this text unwrapped
    bool wrap;
    std::vector<std::u32string> lines;
};

class WrapTest : public TextTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTest, BreaksLines) {
    const WrapCase& c = GetParam();
    TextSettings s;
    s.fontSize = 20;
    const float width = TextLayout::PreferredSize(c.widthOf, *sans, 20).x + 0.5f;
    s.rect = {0, -400, width, 400};
    s.wrap = c.wrap;
    auto r = TextLayout::Layout(c.text, *sans, s);
    EXPECT_EQ(LineTexts(r), c.lines);
    if (c.wrap) {
        for (const auto& line : r.lines) EXPECT_LE(line.width, width) << c.name;
    }
    // Lines are a line step apart, top to bottom.
    for (std::size_t i = 1; i < r.lines.size(); ++i)
        EXPECT_FLOAT_EQ(r.lines[i - 1].baseline - r.lines[i].baseline, sans->Metrics(20).lineHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Text, WrapTest,
    ::testing::Values(WrapCase{"AtSpaces", "aaa bbb ccc", "aaa bbb", true, {U"aaabbb", U"ccc"}},
                      WrapCase{"ManySpacesDropped", "aaa    aaa", "aaa", true, {U"aaa", U"aaa"}},
                      WrapCase{"LongWordBreaksInside", "abcdefgh", "abcd", true, {U"abcd", U"efgh"}},
                      WrapCase{"LongWordAfterShort", "ab abcdefgh", "abcd", true, {U"ab", U"abcd", U"efgh"}},
                      WrapCase{"HardBreaks", "a\n\nb", "a", false, {U"a", U"", U"b"}},
                      WrapCase{"CarriageReturnDropped", "a\r\nb", "ab", true, {U"a", U"b"}},
                      WrapCase{"NoWrapRunsPast", "aaa bbb ccc", "a", false, {U"aaabbbccc"}},
                      WrapCase{"EverythingFits", "aaa bbb", "aaa bbb ccc", true, {U"aaabbb"}},
                      WrapCase{"Empty", "", "a", true, {}}),
    [](const auto& c) { return std::string(c.param.name); });

// Draws text into a W x H image whose top-left is the layout's origin and
// returns the inked bounds (columns and rows, inclusive).
struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};
Ink DrawAndFindInk(const TextLayoutResult& r, int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4), 0);
    BlitGlyphs(r, {px.data(), w, h, w * 4}, {255, 255, 255, 255}, 0, 0);
    Ink ink;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (px[static_cast<std::size_t>((y * w + x) * 4 + 3)] > 0) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

TEST_F(TextTest, HorizontalAlignmentPlacesTheInk) {
    constexpr int W = 300, H = 60;
    TextSettings s;
    s.fontSize = 24;
    s.rect = TextLayout::RectFromTopLeft({W, H});
    for (auto align : {HorizontalAlign::Left, HorizontalAlign::Center, HorizontalAlign::Right}) {
        s.horizontal = align;
        auto r = TextLayout::Layout("Hello", *sans, s);
        ASSERT_EQ(r.lines.size(), 1u);
        const TextLine& line = r.lines[0];
        const Ink ink = DrawAndFindInk(r, W, H);
        if (align == HorizontalAlign::Left) {
            EXPECT_EQ(line.x, 0);
            EXPECT_LE(ink.left, 3);
        } else if (align == HorizontalAlign::Right) {
            EXPECT_NEAR(line.x + line.width, W, 1.0);
            // The "o" ends on its advance within a pixel or two of side bearing.
            EXPECT_GE(ink.right, W - 4);
            EXPECT_LE(ink.right, W - 1);
        } else {
            EXPECT_NEAR(line.x, (W - line.width) / 2, 1.0);
            EXPECT_NEAR(ink.left, W - 1 - ink.right, 3);
        }
    }
}

TEST_F(TextTest, BaselineAndVerticalAlignment) {
    constexpr int W = 200, H = 120;
    const FaceMetrics m = sans->Metrics(24);
    TextSettings s;
    s.fontSize = 24;
    s.rect = TextLayout::RectFromTopLeft({W, H});
    struct Case {
        VerticalAlign align;
        float top;  // where the block's top must be, in layout y
    };
    const float block = m.lineHeight;  // one line
    for (const Case& c : {Case{VerticalAlign::Upper, 0}, Case{VerticalAlign::Middle, -(H - block) / 2},
                          Case{VerticalAlign::Lower, -(H - block)}}) {
        s.vertical = c.align;
        auto r = TextLayout::Layout("Hp", *sans, s);
        ASSERT_EQ(r.lines.size(), 1u);
        const float baseline = r.lines[0].baseline;
        EXPECT_NEAR(baseline, c.top - m.ascender, 1.0);
        // "H" stands on the baseline: its last inked row is the one just above it.
        auto onlyH = r;
        onlyH.quads.resize(1);
        const Ink h = DrawAndFindInk(onlyH, W, H);
        EXPECT_EQ(h.bottom, static_cast<int>(-baseline) - 1);
        // "p" goes below it.
        EXPECT_LT(r.quads[1].rect.y, baseline);
        EXPECT_GE(r.quads[1].rect.y, baseline + m.descender - 1);
    }
}

// Caret stops on a monospaced font: every stop is one advance further, a
// "\n" starts the next line at its start, a wrap puts the word's first
// stop on the next line, and an empty text still has its one stop.
TEST_F(TextTest, CaretStopsFollowTheGlyphsAndTheLines) {
    auto mono = Font::FromFile(kMono);
    const float adv = mono->Advance(20, U'a');
    TextSettings s;
    s.fontSize = 20;
    s.rect = {100, 0, 1000, 100};
    s.caretStops = true;
    auto r = TextLayout::Layout("ab\ncé", *mono, s);
    ASSERT_EQ(r.caretStops.size(), 6u);
    const float x0 = r.lines[0].x;
    const float expectedX[] = {x0, x0 + adv, x0 + 2 * adv, x0, x0 + adv, x0 + 2 * adv};
    const std::uint32_t expectedLine[] = {0, 0, 0, 1, 1, 1};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(r.caretStops[i].x, expectedX[i]);
        EXPECT_EQ(r.caretStops[i].line, expectedLine[i]);
        EXPECT_EQ(r.caretStops[i].baseline, r.lines[expectedLine[i]].baseline);
    }
    s.rect.width = adv * 4.5f;
    r = TextLayout::Layout("abc def", *mono, s);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.caretStops[4].line, 1u);  // 'd' starts the second line
    EXPECT_FLOAT_EQ(r.caretStops[4].x, r.lines[1].x);
    EXPECT_EQ(r.caretStops[7].line, 1u);
    s.horizontal = HorizontalAlign::Center;
    r = TextLayout::Layout("", *mono, s);
    ASSERT_EQ(r.caretStops.size(), 1u);
    EXPECT_FLOAT_EQ(r.caretStops[0].x, std::floor(100 + adv * 4.5f / 2 + 0.5f));
    s.caretStops = false;
    EXPECT_TRUE(TextLayout::Layout("abc", *mono, s).caretStops.empty());
}

TEST_F(TextTest, PreferredSizeIsTheLongestLineAndTheLines) {
    const FaceMetrics m = sans->Metrics(20);
    const float wide = TextLayout::PreferredSize("a wider line", *sans, 20).x;
    const Vector2 size = TextLayout::PreferredSize("short\na wider line\nx", *sans, 20, 1.5f);
    EXPECT_FLOAT_EQ(size.x, wide);
    EXPECT_FLOAT_EQ(size.y, m.lineHeight + 2 * 1.5f * m.lineHeight);
    EXPECT_EQ(TextLayout::PreferredSize("", *sans, 20).y, 0);
}

TEST_F(TextTest, MultiByteAndInvalidTextLaysOutGlyphs) {
    TextSettings s;
    s.fontSize = 20;
    s.rect = {0, -50, 400, 50};
    auto r = TextLayout::Layout("\xC3\xA9\xE2\x82\xAC\xFF", *sans, s);
    ASSERT_EQ(r.quads.size(), 3u);
    EXPECT_EQ(r.quads[0].glyph->codepoint, U'\u00E9');
    EXPECT_EQ(r.quads[1].glyph->codepoint, U'\u20AC');
    EXPECT_EQ(r.quads[2].glyph->codepoint, U'\uFFFD');
    for (const auto& q : r.quads) EXPECT_NE(q.glyph->index, 0u);  // DejaVu has all three
}

// The pixels of a glyph read back from the atlas through its uv rect.
std::vector<std::uint8_t> AtlasPixels(GlyphAtlas& atlas, const Rect& uv) {
    const int x = static_cast<int>(std::lround(uv.x * static_cast<float>(atlas.width())));
    const int y = static_cast<int>(std::lround((1 - uv.yMax()) * static_cast<float>(atlas.height())));
    const int w = static_cast<int>(std::lround(uv.width * static_cast<float>(atlas.width())));
    const int h = static_cast<int>(std::lround(uv.height * static_cast<float>(atlas.height())));
    const auto& tex = *atlas.texture();
    std::vector<std::uint8_t> out;
    for (int row = y; row < y + h; ++row) {
        for (int col = x; col < x + w; ++col) {
            auto px = tex.GetPixel(col, row);
            EXPECT_EQ(px[0], 255);  // white, coverage in alpha
            out.push_back(px[3]);
        }
    }
    return out;
}

TEST_F(TextTest, AtlasGrowthKeepsEarlierGlyphsReadable) {
    GlyphAtlas& atlas = sans->Atlas(64);
    const GlyphBitmap a = sans->Render(64, sans->GlyphIndex(U'A'));
    const Glyph& g = atlas.GetGlyph(U'A');
    EXPECT_EQ(AtlasPixels(atlas, atlas.UvRect(g)), a.coverage);
    const int w0 = atlas.width(), h0 = atlas.height();
    const auto version = atlas.version();
    // Latin letters at 64 px do not fit in 256 x 256.
    for (char32_t c = 0x21; c < 0x250; ++c) atlas.GetGlyph(c);
    EXPECT_GT(atlas.width() * atlas.height(), w0 * h0);
    EXPECT_GT(atlas.growVersion(), version);
    EXPECT_EQ(&atlas.GetGlyph(U'A'), &g);
    EXPECT_EQ(AtlasPixels(atlas, atlas.UvRect(g)), a.coverage);
    // No two glyphs overlap.
    std::vector<const Glyph*> all;
    for (char32_t c = 0x21; c < 0x250; ++c) all.push_back(atlas.Find(c));
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const Glyph &p = *all[i], &q = *all[j];
            if (!p.width || !q.width) continue;
            const bool apart = p.x + p.width <= q.x || q.x + q.width <= p.x || p.y + p.height <= q.y ||
                               q.y + q.height <= p.y;
            ASSERT_TRUE(apart) << "glyphs " << static_cast<unsigned>(p.codepoint) << " and "
                               << static_cast<unsigned>(q.codepoint);
        }
    }
}

TEST(TextContentTest, ContentFontLoadsThroughItsAsset) {
    ardel::testsupport::TempDir tmp("text-content");
    fs::create_directories(tmp / "Resources" / "Fonts");
    fs::copy_file(kMono, tmp / "Resources" / "Fonts" / "Mono.ttf");
    Application::SetContentPath(tmp.path());
    auto asset = Resources::Load<engine::Font>("Fonts/Mono", AssetKind::Font);
    ASSERT_NE(asset, nullptr);
    auto font = Font::ForAsset(asset);
    EXPECT_EQ(font->familyName(), "DejaVu Sans Mono");
    EXPECT_EQ(Font::ForAsset(asset), font);
    // Monospaced: the content font, not the default one, lays the text out.
    EXPECT_FLOAT_EQ(font->Advance(20, U'i'), font->Advance(20, U'M'));
    TextSettings s;
    s.fontSize = 20;
    s.rect = {0, -40, 300, 40};
    auto r = TextLayout::Layout("M", *font, s);
    ASSERT_EQ(r.quads.size(), 1u);
    const Ink ink = DrawAndFindInk(r, 300, 40);
    EXPECT_GE(ink.right - ink.left, 8);
    // The font keeps its own copy of the bytes.
    asset->DestroyAsset();
    EXPECT_GT(font->Render(20, font->GlyphIndex(U'W')).width, 0);
    EXPECT_THROW(Font::ForAsset(asset), FontError);
    // A described font (no bytes) is drawn with the default font.
    auto described = std::make_shared<engine::Font>("Described", std::vector<std::string>{"Arial"}, 16, 18, "");
    EXPECT_EQ(Font::ForAsset(described), Font::Default());
}

TEST(TextFontErrorTest, DamagedBytesAreRefused) {
    const std::string good = ReadBytes(kSans);
    std::string smashed = good;
    std::fill(smashed.begin() + 12, smashed.begin() + 400, '\xFF');  // the table directory
    for (const std::string& bytes :
         {std::string(), std::string("not a font at all"), good.substr(0, 1000), smashed, std::string("\0\1\0\0", 4)}) {
        EXPECT_THROW(Font::FromBytes(bytes, "damaged"), FontError) << bytes.size() << " bytes";
    }
    EXPECT_THROW(Font::FromFile("/nonexistent/font.ttf"), FontError);
    // Bytes flipped all over a good font: refused or drawn, never a crash.
    std::string flipped = good;
    for (std::size_t i = 64; i < flipped.size(); i += 997) flipped[i] = static_cast<char>(~flipped[i]);
    try {
        auto f = Font::FromBytes(flipped, "flipped");
        TextSettings s;
        s.rect = {0, -100, 100, 100};
        auto r = TextLayout::Layout("The quick brown fox AV \xE2\x82\xAC", *f, s);
        EXPECT_LE(r.lines.size(), 30u);
    } catch (const FontError&) {
    }
}

TEST(TextFontErrorTest, DefaultFontFollowsTheSetting) {
    EXPECT_EQ(Font::Default()->familyName(), "DejaVu Sans");
    Font::SetDefaultFontPath(kMono);
    EXPECT_EQ(Font::Default()->familyName(), "DejaVu Sans Mono");
    Font::SetDefaultFontPath("/nonexistent/default.ttf");
    try {
        Font::Default();
        ADD_FAILURE() << "a missing default font loaded";
    } catch (const FontError& e) {
        EXPECT_THAT(e.what(), HasSubstr("--default-font"));
    }
    Font::SetDefaultFontPath({});
    EXPECT_EQ(Font::Default()->familyName(), "DejaVu Sans");
}

TEST_F(TextTest, HugeSizesAreClamped) {
    EXPECT_EQ(sans->Atlas(100000).pixelSize(), Font::kMaxPixelSize);
    EXPECT_EQ(sans->Atlas(-5).pixelSize(), Font::kMinPixelSize);
}

}  // namespace
}  // namespace ardel::engine::text
