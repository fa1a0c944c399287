/*
 * Lays text out in two passes. The first decodes it, fetches each glyph from the atlas and breaks
 * the text into spans of placed glyphs, with pen positions relative to their line. The second
 * knows the block's size, so it can align the lines and emit quads. Uvs belong to the second pass
 * because fetching a glyph may grow the atlas, which changes the uvs of every glyph already in it.
 */
#include "engine/text/text_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/base/utf8.h"

namespace ardel::engine::text {

namespace {

// Widths are sums of whole-pixel advances; this only absorbs float noise.
constexpr float kWidthSlack = 0.01f;

struct Placed {
    const Glyph* glyph;
    float x;  // pen position within its line
};

struct LineSpan {
    std::uint32_t first, count;  // into the placed glyphs
    float width;
};

// Halves always go up, also below zero: 2.5 gives 3 and -2.5 gives -2. Rounding away from zero
// would treat the two sides of the origin differently.
float Snap(float v) { return std::floor(v + 0.5f); }

}  // namespace

TextLayoutResult TextLayout::Layout(std::string_view utf8, Font& font, const TextSettings& settings) {
    TextLayoutResult out;
    Layout(utf8, font, settings, out);
    return out;
}

void TextLayout::Layout(std::string_view utf8, Font& font, const TextSettings& settings, TextLayoutResult& out) {
    // Scratch buffers keep their capacity between calls on the same thread, so each call must
    // reset what an earlier one left in them.
    thread_local std::vector<char32_t> cps;
    thread_local std::vector<Placed> placed;
    thread_local std::vector<LineSpan> spans;
    // Caret stops while breaking: pen within a span, and the span.
    thread_local std::vector<std::pair<float, std::uint32_t>> stops;
    utf8::Decode(utf8, cps);
    placed.clear();
    spans.clear();
    out.quads.clear();
    out.lines.clear();
    out.caretStops.clear();
    const bool wantStops = settings.caretStops;
    if (wantStops) stops.assign(cps.size() + 1, {0.0f, 0u});

    GlyphAtlas& atlas = font.Atlas(settings.fontSize);
    const float maxWidth = settings.rect.width;
    const bool wrap = settings.wrap;

    // Break into lines; glyph pointers stay valid while the atlas grows.
    std::size_t i = 0;
    const std::size_t n = cps.size();
    for (;;) {
        // One logical line (up to "\n"), possibly several wrapped lines.
        std::size_t end = i;
        while (end < n && cps[end] != U'\n') ++end;
        std::size_t start = i;
        // The body runs at least once, so an empty logical line still gets a span and takes up
        // height.
        do {
            const auto first = static_cast<std::uint32_t>(placed.size());
            float pen = 0, width = 0;
            const Glyph* prev = nullptr;
            std::size_t resumeAt = 0;  // just past the last space run after a word on this line
            std::uint32_t placedAtBreak = 0;
            float widthAtBreak = 0;
            bool haveBreak = false;
            std::size_t j = start;
            bool broke = false;
            const auto span = static_cast<std::uint32_t>(spans.size());
            // A later visit (the line after a wrap) overwrites an earlier one.
            if (wantStops) stops[start] = {0.0f, span};
            for (; j < end; ++j) {
                char32_t cp = cps[j];
                if (cp == U'\t') cp = U' ';
                if (wantStops) stops[j] = {pen, span};
                // A skipped character has the same caret position before and after it, and leaves
                // prev alone, so the glyphs around it are kerned as neighbours.
                if (cp < 0x20 || cp == 0x7F) {
                    if (wantStops) stops[j + 1] = {pen, span};
                    continue;
                }
                const Glyph& g = atlas.GetGlyph(cp);
                const float x = pen + (prev ? atlas.Kerning(*prev, g) : 0);
                const float right = x + g.advance;
                // A space never starts a wrap; it may hang past the edge. Requiring a glyph
                // already on the line guarantees progress: a first glyph wider than the rect is
                // placed anyway, where breaking before it would loop forever.
                if (wrap && cp != U' ' && right > maxWidth + kWidthSlack && placed.size() > first) {
                    // Goes back to the last break. With advances of 10, no kerning and a width of
                    // 35, "ab cd" overflows at "c" (right = 40); the line is cut to two glyphs,
                    // width 20, and j returns to 3, so "c" starts the next line. Without a break
                    // the line ends just before the glyph that overflowed.
                    if (haveBreak) {
                        placed.resize(placedAtBreak);
                        width = widthAtBreak;
                        j = resumeAt;
                    }
                    broke = true;
                    break;
                }
                if (cp == U' ' && placed.size() > first) {
                    // Only the first space of a run records where the line would end; later ones
                    // just move resumeAt. "ab  cd" therefore breaks after "b" and resumes at "c",
                    // and neither space is kept on either line.
                    if (!haveBreak || resumeAt != j) {
                        placedAtBreak = static_cast<std::uint32_t>(placed.size());
                        widthAtBreak = width;
                    }
                    haveBreak = true;
                    resumeAt = j + 1;
                } else if (cp != U' ') {
                    width = right;
                }
                placed.push_back({&g, x});
                pen = right;
                prev = &g;
                if (wantStops) stops[j + 1] = {pen, span};
            }
            // The character at j now opens the next span, so its stop moves there. Stops of the
            // left-out spaces before it keep their place on this line.
            if (wantStops && broke) stops[j] = {0.0f, span + 1};
            spans.push_back({first, static_cast<std::uint32_t>(placed.size()) - first, width});
            start = broke ? j : end;
            if (!broke) break;
        } while (start < end);
        // A final "\n" does not end the loop here: "a\n" goes round once more with nothing left to
        // read and yields a second, empty line.
        if (end >= n) break;
        i = end + 1;  // past the "\n": the next line may be empty
    }
    // The loop made one empty span even for empty text; dropping it gives the block a size of
    // zero.
    if (n == 0) spans.clear();

    // Vertical placement of the block, then each line.
    const FaceMetrics& m = atlas.metrics();
    const float step = m.lineHeight * settings.lineSpacing;
    // Spacing applies between lines only: line height 20, spacing 1.5 and three lines give 20 + 2
    // * 30 = 80.
    const float blockHeight = spans.empty() ? 0 : m.lineHeight + step * static_cast<float>(spans.size() - 1);
    float blockWidth = 0;
    for (const auto& s : spans) blockWidth = std::max(blockWidth, s.width);
    const Rect& r = settings.rect;
    float top = r.yMax();
    if (settings.vertical == VerticalAlign::Middle) top = r.y + (r.height + blockHeight) * 0.5f;
    if (settings.vertical == VerticalAlign::Lower) top = r.y + blockHeight;

    out.quads.reserve(placed.size());
    out.lines.reserve(spans.size());
    for (std::size_t li = 0; li < spans.size(); ++li) {
        const LineSpan& s = spans[li];
        float x = r.x;
        if (settings.horizontal == HorizontalAlign::Center) x = r.x + (r.width - s.width) * 0.5f;
        if (settings.horizontal == HorizontalAlign::Right) x = r.xMax() - s.width;
        x = Snap(x);
        // Each baseline is rounded from the exact position, not from the previous rounded one, so
        // fractional steps don't add up to a drift.
        const float baseline = Snap(top - m.ascender - step * static_cast<float>(li));
        TextLine line;
        line.firstQuad = static_cast<std::uint32_t>(out.quads.size());
        line.x = x;
        line.width = s.width;
        line.baseline = baseline;
        for (std::uint32_t k = s.first; k < s.first + s.count; ++k) {
            const Glyph& g = *placed[k].glyph;
            // Spaces and glyphs without pixels have already moved the pen, so they need no quad. A
            // line's quadCount can thus be smaller than its span's count, even 0.
            if (g.width == 0 || g.height == 0) continue;
            GlyphQuad q;
            q.rect = {x + placed[k].x + static_cast<float>(g.left), baseline + static_cast<float>(g.top - g.height),
                      static_cast<float>(g.width), static_cast<float>(g.height)};
            q.uv = atlas.UvRect(g);
            q.glyph = &g;
            q.line = static_cast<std::uint32_t>(li);
            out.quads.push_back(q);
        }
        line.quadCount = static_cast<std::uint32_t>(out.quads.size()) - line.firstQuad;
        out.lines.push_back(line);
    }
    out.size = {blockWidth, blockHeight};
    out.atlas = &atlas;
    out.atlasVersion = atlas.version();
    if (!wantStops) return;
    if (out.lines.empty()) {
        // No text: where an empty line would stand.
        float x = r.x;
        if (settings.horizontal == HorizontalAlign::Center) x = r.x + r.width * 0.5f;
        if (settings.horizontal == HorizontalAlign::Right) x = r.xMax();
        float lineTop = r.yMax();
        if (settings.vertical == VerticalAlign::Middle) lineTop = r.y + (r.height + m.lineHeight) * 0.5f;
        if (settings.vertical == VerticalAlign::Lower) lineTop = r.y + m.lineHeight;
        out.caretStops.assign(cps.size() + 1, CaretStop{Snap(x), Snap(lineTop - m.ascender), 0});
        return;
    }
    out.caretStops.reserve(stops.size());
    for (const auto& [pen, span] : stops) {
        const TextLine& line = out.lines[std::min<std::size_t>(span, out.lines.size() - 1)];
        out.caretStops.push_back({line.x + pen, line.baseline, std::min<std::uint32_t>(span, static_cast<std::uint32_t>(out.lines.size() - 1))});
    }
}

// Only the size is read, and it doesn't depend on the rect once wrapping is off, so the rect stays
// at its default. Measuring still rasterises new glyphs into the atlas.
Vector2 TextLayout::PreferredSize(std::string_view utf8, Font& font, int fontSize, float lineSpacing) {
    TextSettings s;
    s.fontSize = fontSize;
    s.lineSpacing = lineSpacing;
    s.wrap = false;
    return Layout(utf8, font, s).size;
}

}  // namespace ardel::engine::text
