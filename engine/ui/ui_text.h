#pragma once
// The text widget: a graphic that shows one text. Content uses it on UI
// objects; the framework also reads configuration values from it (`text`,
// `fontSize`).
//
// Glyphs come from the font system (engine/text/): the text is laid out in
// the rect (wrapped at its width, "\n" breaking lines, kerned), placed by
// the alignment, one quad per visible glyph with its uvs in the font's
// glyph atlas at fontSize, which is the texture drawn. With richText on,
// markup tags (<b>, <i>, <color=...>, <size=...> and their closing forms)
// take no room.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/text_layout.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace ardel::engine {

namespace text {
class Font;
class GlyphAtlas;
}  // namespace text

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

    // The lines as typed: code points per line, markup removed when richText is on.
    std::vector<std::u32string> Lines() const;
    // The text the font lays out: markup removed when richText is on.
    std::string DisplayText() const;
    // Caret stops of the text as laid out in the rect (one per code point of
    // DisplayText() and one after the last), with the line box around a
    // baseline: from baseline + descender to baseline + ascender.
    struct CaretLayout {
        std::vector<text::CaretStop> stops;
        float ascender = 0, descender = 0;
    };
    CaretLayout LayoutCarets() const;
    // Advance positions of `utf8` on one unwrapped line at this text's font
    // and size, starting at 0 (one per code point and one after the last).
    std::vector<float> LineAdvances(std::string_view utf8) const;
    // The font face drawn with: the content font named by `font`, or the
    // default font (also when the named one cannot be loaded; a warning says so).
    std::shared_ptr<text::Font> face() const;

    float preferredWidth() const override;
    float preferredHeight() const override;
    std::shared_ptr<Texture> mainTexture() const override;
    // The atlas grows as other texts ask for glyphs; uvs worked out before a
    // growth are stale, so the mesh is rebuilt before it is drawn.
    void PrepareForDraw() override;

protected:
    void OnPopulateMesh(VertexBuffer& vb) override;

private:
    mutable std::shared_ptr<text::Font> m_face;
    mutable std::string m_faceFor;  // the font name m_face was resolved for
    mutable bool m_faceResolved = false;
    std::shared_ptr<Texture2D> m_atlasTexture;
    text::GlyphAtlas* m_atlas = nullptr;
    std::uint64_t m_atlasGrowth = 0;
    std::string m_font;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    bool m_richText = false;
};

}  // namespace ardel::engine
