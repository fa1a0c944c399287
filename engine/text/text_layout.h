#pragma once
// Lays out UTF-8 text in a rect: lines broken by width at spaces (a word
// longer than the line breaks inside itself), "\n" hard breaks, kerning from
// the font, horizontal and vertical alignment, line spacing. The result is a
// glyph quad per visible glyph, in the rect's space (y up, like a RectNode's
// rect), with its uv rect in the font's atlas at that size, plus the block's
// size. Glyph quads sit on whole pixels so point-sampled text stays sharp.
//
// Bytes that are not UTF-8 become U+FFFD; "\r" is dropped, a tab counts as
// a space, other control characters are skipped.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/base/math.h"
#include "engine/text/glyph_atlas.h"

namespace ardel::engine::text {

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Upper, Middle, Lower };

struct TextSettings {
    int fontSize = 14;
    // Where the text goes, y up: (x, y) is the bottom-left corner.
    Rect rect;
    HorizontalAlign horizontal = HorizontalAlign::Left;
    VerticalAlign vertical = VerticalAlign::Upper;
    // Distance between baselines, in line heights.
    float lineSpacing = 1.0f;
    // Off: lines break only at "\n" and may run past the rect.
    bool wrap = true;
    // On: the result also has a caret stop per code point (text editing).
    bool caretStops = false;
};

// Where a caret stands before code point i (stop n: after the last one):
// x in the rect's space and the baseline of its line.
struct CaretStop {
    float x = 0;
    float baseline = 0;
    std::uint32_t line = 0;
};

struct GlyphQuad {
    Rect rect;  // in the settings' rect space, y up
    Rect uv;    // in the atlas, (0, 0) at its bottom-left
    const Glyph* glyph = nullptr;
    std::uint32_t line = 0;
};

struct TextLine {
    std::uint32_t firstQuad = 0, quadCount = 0;
    float x = 0;         // where the pen starts
    float width = 0;     // advance width, trailing spaces left out
    float baseline = 0;  // y of the baseline
};

struct TextLayoutResult {
    std::vector<GlyphQuad> quads;
    std::vector<TextLine> lines;
    // The block: width of its longest line, height of its lines (the first
    // line's height plus a line step per further line).
    Vector2 size;
    GlyphAtlas* atlas = nullptr;
    // The atlas's version the uvs were worked out for: after a growth
    // (atlas->growVersion() > atlasVersion) the uvs are stale.
    std::uint64_t atlasVersion = 0;
    // With TextSettings::caretStops: one per code point of the text and one
    // after the last (an empty text has one, where its line would start).
    // A stop at a wrap sits at the start of the next line; one in the spaces
    // a wrap left out, at the end of the line before.
    std::vector<CaretStop> caretStops;
};

class TextLayout {
public:
    static TextLayoutResult Layout(std::string_view utf8, Font& font, const TextSettings& settings);
    // The same, reusing `out`'s storage.
    static void Layout(std::string_view utf8, Font& font, const TextSettings& settings, TextLayoutResult& out);
    // Width of the longest line without wrapping, height of the lines: the
    // size a layout element asks for.
    static Vector2 PreferredSize(std::string_view utf8, Font& font, int fontSize, float lineSpacing = 1.0f);
    // A rect of this size whose top-left corner is the origin.
    static Rect RectFromTopLeft(Vector2 size) { return {0, -size.y, size.x, size.y}; }

};

}  // namespace ardel::engine::text
