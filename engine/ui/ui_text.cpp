#include "engine/ui/ui_text.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace ardel::engine {

namespace {

constexpr std::array<std::string_view, 9> kAnchorNames = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                          "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                          "LowerLeft",  "LowerCenter",  "LowerRight"};

// A markup tag starting at i ("<b>", "</color>", "<size=20>"): its length, or 0.
std::size_t TagLength(const std::u32string& s, std::size_t i) {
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
    if (i >= kAnchorNames.size()) throw std::invalid_argument("alignment is 0..8");
    return kAnchorNames[i];
}

TextAnchor ParseTextAnchor(std::string_view name) {
    for (std::size_t i = 0; i < kAnchorNames.size(); ++i) {
        if (kAnchorNames[i] == name) return static_cast<TextAnchor>(i);
    }
    throw std::invalid_argument("alignment '" + std::string(name) + "' is not one of UpperLeft ... LowerRight");
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t n = 0;
        char32_t cp = 0, min = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            n = 1, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            n = 2, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            n = 3, cp = b & 0x07, min = 0x10000;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        bool ok = i + n < text.size();  // the whole sequence is there
        for (std::size_t k = 1; ok && k <= n; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n + 1;
    }
    return out;
}

void Text::SetText(std::string value) {
    if (value == text) return;
    text = std::move(value);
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
    SetAllDirty();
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
    const std::u32string all = DecodeUtf8(text);
    lines.emplace_back();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const char32_t c = all[i];
        if (c == U'\n') {
            lines.emplace_back();
        } else if (c == U'\r') {
            continue;  // "\r\n" breaks once
        } else if (m_richText && c == U'<') {
            if (const std::size_t n = TagLength(all, i)) {
                i += n - 1;
                continue;
            }
            lines.back().push_back(c);
        } else {
            lines.back().push_back(c);
        }
    }
    return lines;
}

float Text::preferredWidth() const {
    std::size_t longest = 0;
    for (const auto& line : Lines()) longest = std::max(longest, line.size());
    return static_cast<float>(longest) * advance();
}

float Text::preferredHeight() const { return static_cast<float>(Lines().size()) * lineHeight(); }

void Text::OnPopulateMesh(VertexBuffer& vb) {
    vb.Clear();
    const RectNode* rn = rectNode();
    if (!rn) return;
    const Rect& r = rn->rect();
    const auto lines = Lines();
    const int anchor = static_cast<int>(m_alignment);
    const int row = anchor / 3, column = anchor % 3;  // row 0 upper, column 0 left
    const float blockHeight = static_cast<float>(lines.size()) * lineHeight();
    float top = r.yMax();
    if (row == 1) top = r.y + r.height * 0.5f + blockHeight * 0.5f;
    if (row == 2) top = r.y + blockHeight;
    const Color32 c = ToColor32(color());
    const float w = advance(), h = lineHeight();
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const float lineWidth = static_cast<float>(lines[l].size()) * w;
        float x = r.x;
        if (column == 1) x = r.x + r.width * 0.5f - lineWidth * 0.5f;
        if (column == 2) x = r.xMax() - lineWidth;
        const float y1 = top - static_cast<float>(l) * h, y0 = y1 - h;
        for (std::size_t k = 0; k < lines[l].size(); ++k, x += w) {
            const UIVertex quad[4] = {{{x, y0, 0}, c, {0, 0}},
                                      {{x, y1, 0}, c, {0, 1}},
                                      {{x + w, y1, 0}, c, {1, 1}},
                                      {{x + w, y0, 0}, c, {1, 0}}};
            vb.AddQuad(quad);
        }
    }
}

}  // namespace ardel::engine
