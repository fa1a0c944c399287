/*
 * Turns a string into glyph quads and answers measuring and caret questions about it. The setters
 * mark what a change makes stale, and drawing, sizing and carets all lay out DisplayText() with
 * the font from face(), so they agree on which characters exist. OnPopulateMesh remembers the
 * atlas and its growth version, and PrepareForDraw compares that version just before drawing to
 * see whether the uvs still hold.
 */
#include "engine/ui/ui_text.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "engine/assets/resources.h"
#include "engine/base/log.h"
#include "engine/base/utf8.h"
#include "engine/text/font.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/text_layout.h"

namespace ardel::engine {

namespace {

// The position is the TextAnchor number, so this order must match the enumeration; both name
// functions below rely on it.
constexpr std::array<std::string_view, 9> kAnchorNames = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                          "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                          "LowerLeft",  "LowerCenter",  "LowerRight"};

// A markup tag starting at i ("<b>", "</color>", "<size=20>"): its length, or 0.
std::size_t TagLength(const std::u32string& s, std::size_t i) {
    // "<b>" gives 3 and "<size=20>" gives 9. "<size=>", "</size=20>" and "<B>" give 0 and stay
    // visible as text: a value must not be empty, closing tags take none, and case matters.
    static const std::array<std::u32string_view, 4> kTags = {U"b", U"i", U"color", U"size"};
    if (s[i] != U'<') return 0;
    const std::size_t close = s.find(U'>', i);
    if (close == std::u32string::npos) return 0;
    std::u32string_view body(s.data() + i + 1, close - i - 1);
    const bool closing = !body.empty() && body.front() == U'/';
    if (closing) body.remove_prefix(1);
    for (auto tag : kTags) {
        if (body == tag) return close - i + 1;
        // Only the opening form of color and size carries a value.
        if (!closing && tag.size() > 1 && body.size() > tag.size() + 1 && body.substr(0, tag.size()) == tag &&
            body[tag.size()] == U'=') {
            return close - i + 1;
        }
    }
    return 0;
}

}  // namespace

std::string_view TextAnchorName(TextAnchor anchor) {
    const auto i = static_cast<std::size_t>(anchor);
    // A negative number becomes a huge unsigned one in the cast, so this single check covers both
    // ends of the range.
    if (i >= kAnchorNames.size()) throw std::invalid_argument("alignment is 0..8");
    return kAnchorNames[i];
}

TextAnchor ParseTextAnchor(std::string_view name) {
    for (std::size_t i = 0; i < kAnchorNames.size(); ++i) {
        if (kAnchorNames[i] == name) return static_cast<TextAnchor>(i);
    }
    throw std::invalid_argument("alignment '" + std::string(name) + "' is not one of UpperLeft ... LowerRight");
}

void Text::SetText(std::string value) {
    if (value == text) return;
    text = std::move(value);
    // New text changes the preferred size as well as the quads, so the layout is marked too.
    // SetAlignment marks only the vertices, because alignment moves glyphs without changing the
    // preferred size.
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetFontSize(int size) {
    if (size < 0) throw std::invalid_argument("fontSize must not be negative");
    if (size == fontSize) return;
    fontSize = size;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetFont(std::string name) {
    if (name == m_font) return;
    m_font = std::move(name);
    // The font is not loaded here; the next face() call resolves the new name.
    m_faceResolved = false;
    SetAllDirty();
}

std::shared_ptr<text::Font> Text::face() const {
    // The outcome is kept even when the named font failed and the default stands in, so a bad name
    // is not looked up and logged again on every layout. Only SetFont, or a changed name, starts a
    // new lookup.
    if (m_faceResolved && m_faceFor == m_font) return m_face;
    m_faceResolved = true;
    m_faceFor = m_font;
    m_face = nullptr;
    if (!m_font.empty()) {
        try {
            if (auto asset = Resources::Load<engine::Font>(m_font, AssetKind::Font)) m_face = text::Font::ForAsset(asset);
        } catch (const std::exception& e) {
            Log::Warning("Text '" + name() + "': font '" + m_font + "' cannot be used (" + e.what() +
                         "); drawing with the default font");
        }
        if (!m_face) Log::Warning("Text '" + name() + "': no font '" + m_font + "' in Resources; drawing with the default font");
    }
    if (!m_face) m_face = text::Font::Default();
    return m_face;
}

std::string Text::DisplayText() const {
    if (!m_richText) return text;
    std::string out;
    out.reserve(text.size());
    // Rich text is put together again from Lines(), which drops the tags. A trailing break
    // survives: "a\n" gives the lines "a" and "", joined again as "a\n".
    const auto lines = Lines();
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (l > 0) out += '\n';
        for (char32_t c : lines[l]) utf8::Append(out, c);
    }
    return out;
}

void Text::SetAlignment(TextAnchor anchor) {
    TextAnchorName(anchor);  // checks the range
    if (anchor == m_alignment) return;
    m_alignment = anchor;
    SetVerticesDirty();
}

void Text::SetRichText(bool on) {
    if (on == m_richText) return;
    m_richText = on;
    SetVerticesDirty();
    SetLayoutDirty();
}

std::vector<std::u32string> Text::Lines() const {
    std::vector<std::u32string> lines;
    if (text.empty()) return lines;
    const std::u32string all = utf8::Decode(text);
    // A line is open before the first character, so every push_back below has a target. Text made
    // only of tags thus gives one empty line, while empty text gives none.
    lines.emplace_back();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const char32_t c = all[i];
        if (c == U'\n') {
            lines.emplace_back();
        } else if (c == U'\r') {
            continue;  // "\r\n" breaks once
        } else if (m_richText && c == U'<') {
            if (const std::size_t n = TagLength(all, i)) {
                // The loop's own ++i adds the last step: for "<b>x" at 0, n is 3, i becomes 2, and
                // the next round reads x at 3.
                i += n - 1;
                continue;
            }
            // A "<" that starts no known tag is ordinary text, as in "a < b".
            lines.back().push_back(c);
        } else {
            lines.back().push_back(c);
        }
    }
    return lines;
}

float Text::preferredWidth() const {
    if (text.empty() || fontSize <= 0) return 0;
    return text::TextLayout::PreferredSize(DisplayText(), *face(), fontSize).x;
}

float Text::preferredHeight() const {
    if (text.empty() || fontSize <= 0) return 0;
    return text::TextLayout::PreferredSize(DisplayText(), *face(), fontSize).y;
}

std::shared_ptr<Texture> Text::mainTexture() const { return m_atlasTexture; }

void Text::PrepareForDraw() {
    // Rebuild is called directly rather than left to the next UIRebuild phase, because this mesh
    // is about to be drawn.
    if (m_atlas && m_atlas->growVersion() != m_atlasGrowth) {
        SetVerticesDirty();
        Rebuild();
    }
    if (m_atlas) m_atlas->texture();  // coverage of glyphs added since, into the texture
}

Text::CaretLayout Text::LayoutCarets() const {
    CaretLayout out;
    const RectNode* rn = rectNode();
    if (!rn || fontSize <= 0) return out;
    const int anchor = static_cast<int>(m_alignment);
    text::TextSettings settings;
    settings.fontSize = fontSize;
    settings.rect = rn->rect();
    // TextAnchor counts row by row, three to a row: MiddleRight is 5, so 5 / 3 = 1 is the middle
    // row and 5 % 3 = 2 the right column. The two align enumerations must keep that order. Font
    // size, rect and alignment are set as in OnPopulateMesh, so that the carets fall on the drawn
    // glyphs; change both together.
    settings.vertical = static_cast<text::VerticalAlign>(anchor / 3);
    settings.horizontal = static_cast<text::HorizontalAlign>(anchor % 3);
    settings.caretStops = true;
    auto font = face();
    text::TextLayoutResult layout = text::TextLayout::Layout(DisplayText(), *font, settings);
    out.stops = std::move(layout.caretStops);
    if (layout.atlas) {
        out.ascender = layout.atlas->metrics().ascender;
        out.descender = layout.atlas->metrics().descender;
    }
    return out;
}

std::vector<float> Text::LineAdvances(std::string_view utf8) const {
    std::vector<float> out;
    if (fontSize <= 0) return out;
    text::TextSettings settings;
    settings.fontSize = fontSize;
    settings.wrap = false;
    settings.caretStops = true;
    auto font = face();
    const text::TextLayoutResult layout = text::TextLayout::Layout(utf8, *font, settings);
    out.reserve(layout.caretStops.size());
    // Positions are made relative to the first stop: stops at 5, 12 and 20 give 0, 7 and 15. The
    // string is laid out as passed, without removing markup.
    const float x0 = layout.caretStops.empty() ? 0 : layout.caretStops.front().x;
    for (const auto& s : layout.caretStops) out.push_back(s.x - x0);
    return out;
}

void Text::OnPopulateMesh(VertexBuffer& vb) {
    vb.Clear();
    // Cleared before the early return, so a text with nothing to draw leaves PrepareForDraw no
    // atlas to compare.
    m_atlas = nullptr;
    const RectNode* rn = rectNode();
    if (!rn || text.empty() || fontSize <= 0) return;
    const int anchor = static_cast<int>(m_alignment);
    text::TextSettings settings;
    settings.fontSize = fontSize;
    settings.rect = rn->rect();
    settings.vertical = static_cast<text::VerticalAlign>(anchor / 3);
    settings.horizontal = static_cast<text::HorizontalAlign>(anchor % 3);
    auto font = face();
    const text::TextLayoutResult layout = text::TextLayout::Layout(DisplayText(), *font, settings);
    m_atlas = layout.atlas;
    // Read after the layout, so the version belongs to the uvs just worked out.
    m_atlasGrowth = layout.atlas ? layout.atlas->growVersion() : 0;
    m_atlasTexture = layout.atlas ? layout.atlas->texture() : nullptr;
    const Color32 c = ToColor32(color());
    for (const auto& q : layout.quads) {
        vb.AddQuad(q.rect, c, q.uv);
    }
}

}  // namespace ardel::engine
