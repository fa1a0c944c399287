// Font files from content: the face is read, sized, laid out with kerning
// and drawn from its atlas. FontError is the documented refusal.
#include <vector>

#include "engine/text/font.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/glyph_blit.h"
#include "engine/text/text_layout.h"
#include "fuzz/fuzz_support.h"

using namespace ardel::engine::text;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ardel::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bytes = ardel::fuzz::View(data, size);
    const int pixelSize = 4 + ardel::fuzz::TakeSelector(bytes) % 60;
    std::shared_ptr<Font> font;
    try {
        font = Font::FromBytes(std::string(bytes), "fuzz");
    } catch (const FontError&) {
        return 0;
    }
    TextSettings s;
    s.fontSize = pixelSize;
    s.rect = {0, -64, 96, 64};
    s.horizontal = HorizontalAlign::Center;
    s.vertical = VerticalAlign::Middle;
    auto layout = TextLayout::Layout("AV To Wa fi\n\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD \xF0\x9F\x98\x80 yj|", *font, s);
    if (layout.lines.size() > 64) __builtin_trap();
    std::vector<std::uint8_t> image(96 * 64 * 4, 0);
    BlitGlyphs(layout, {image.data(), 96, 64, 96 * 4}, {255, 255, 255, 255}, 0, 64);
    // Every quad's glyph lies inside the atlas.
    const GlyphAtlas& atlas = *layout.atlas;
    for (const auto& q : layout.quads) {
        const Glyph& g = *q.glyph;
        if (g.x < 0 || g.y < 0 || g.x + g.width > atlas.width() || g.y + g.height > atlas.height()) __builtin_trap();
    }
    font->Atlas(pixelSize).texture();
    return 0;
}
