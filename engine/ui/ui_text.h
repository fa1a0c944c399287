#pragma once
// The text widget: a graphic that shows one text. Content uses it on UI
// objects; the framework also reads configuration values from it (`text`,
// `fontSize`).
//
// Until the renderer's font system draws glyphs, the geometry uses a fixed
// advance: every code point (UTF-8) is a quad fontSize * 0.6 wide and
// fontSize high, lines break at "\n", and the block of lines is placed in
// the rect by the alignment. With richText on, markup tags (<b>, <i>,
// <color=...>, <size=...> and their closing forms) take no room.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace ardel::engine {

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
// "UpperLeft" ... "LowerRight"; the parse throws std::invalid_argument for other names.
std::string_view TextAnchorName(TextAnchor anchor);
TextAnchor ParseTextAnchor(std::string_view name);

class Text : public Graphic, public LayoutElement {
public:
    // Readable directly; write through SetText / SetFontSize so the
    // geometry follows.
    std::string text;
    int fontSize = 14;

    void SetText(std::string value);
    void SetFontSize(int size);
    // The font asset's name, empty for the default font.
    const std::string& font() const { return m_font; }
    void SetFont(std::string name);
    TextAnchor alignment() const { return m_alignment; }
    void SetAlignment(TextAnchor anchor);
    bool richText() const { return m_richText; }
    void SetRichText(bool on);

    // The fixed advance of one code point and the height of one line.
    float advance() const { return static_cast<float>(fontSize) * 0.6f; }
    float lineHeight() const { return static_cast<float>(fontSize); }
    // The lines as drawn: code points per line, markup removed when richText is on.
    std::vector<std::u32string> Lines() const;

    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    void OnPopulateMesh(VertexBuffer& vb) override;

private:
    std::string m_font;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    bool m_richText = false;
};

// UTF-8 to code points; a byte that starts no valid sequence is U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace ardel::engine
