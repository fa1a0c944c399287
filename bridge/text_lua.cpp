// Script bindings of fonts: the font asset's face (CS.Font.Load from a
// content name or a file, CS.Font.Default, metrics, a character's advance)
// and CS.TextLayout.Measure, so that scripts can size things to their text.
#include "bridge/text_lua.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/base/utf8.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"

namespace ardel::lua {

namespace {

using FontAsset = engine::Font;
using engine::text::Font;
using engine::text::TextLayout;

std::shared_ptr<FontAsset> AssetFromFile(const std::filesystem::path& path) {
    auto face = Font::FromFile(path);  // refuses what is not a font
    const std::string name = path.stem().string();
    auto asset = std::make_shared<FontAsset>(name, std::vector<std::string>{face->familyName()}, face->nominalSize(),
                                             static_cast<int>(face->Metrics(face->nominalSize()).lineHeight),
                                             face->bytes());
    Font::ForAsset(asset);
    return asset;
}

// A content name (Resources/NAME.ttf, .otf or .font.json) unless NAME is an
// existing file.
std::shared_ptr<FontAsset> LoadFont(const std::string& name) {
    if (name.empty()) throw std::invalid_argument("CS.Font.Load: give a font's content name or file path");
    std::error_code ec;
    if (std::filesystem::is_regular_file(name, ec)) return AssetFromFile(name);
    if (auto asset = engine::Resources::Load<FontAsset>(name, engine::AssetKind::Font)) {
        Font::ForAsset(asset);  // a damaged file is an error here, not at first use
        return asset;
    }
    throw std::invalid_argument("CS.Font.Load: no font " + name + " in the content's Resources, nor such a file");
}

// The default font as an asset, made again when the setting names another file.
std::shared_ptr<FontAsset> DefaultAsset() {
    static std::mutex lock;
    static std::shared_ptr<FontAsset> asset;
    static std::filesystem::path from;
    std::lock_guard guard(lock);
    const auto path = Font::DefaultFontPath();
    if (!asset || from != path) {
        Font::Default();  // its error names the setting
        asset = AssetFromFile(path);
        from = path;
    }
    return asset;
}

std::shared_ptr<Font> FaceOf(const std::shared_ptr<FontAsset>& asset) {
    return asset ? Font::ForAsset(asset) : Font::Default();
}

// The first character of a string (U+FFFD for a broken one).
char32_t FirstChar(const std::string& s) {
    if (s.empty()) throw std::invalid_argument("GetAdvance: give a character");
    return utf8::DecodeAt(s, 0).cp;
}

std::tuple<float, float> Measure(const std::string& text, const std::shared_ptr<FontAsset>& font, int size, float width,
                                 bool wrap) {
    auto face = FaceOf(font);
    engine::text::TextSettings s;
    s.fontSize = size;
    s.wrap = wrap;
    s.rect = TextLayout::RectFromTopLeft({width, 0});
    const auto r = TextLayout::Layout(text, *face, s);
    return {r.size.x, r.size.y};
}

}  // namespace

void AddFontFaceMembers(Class<FontAsset>& font) {
    // Metrics are at the font's own size (fontSize) unless a size is given.
    auto self = [](const FontAsset& f) {
        return Font::ForAsset(std::static_pointer_cast<const FontAsset>(f.shared_from_this()));
    };
    font.Static("Load", &LoadFont)
    .Params("name")
        .Static("Default", &DefaultAsset)
        .Property("familyName", [self](const FontAsset& f) { return self(f)->familyName(); })
        .Property("hasKerning", [self](const FontAsset& f) { return self(f)->hasKerning(); })
        .Property("ascender", [self](const FontAsset& f) { return self(f)->Metrics(f.fontSize()).ascender; })
        .Property("descender", [self](const FontAsset& f) { return self(f)->Metrics(f.fontSize()).descender; })
        // A described font keeps its description's line height; a font file's
        // is its face's.
        .Property("lineHeight", [self](const FontAsset& f) {
            return f.data().empty() ? static_cast<float>(f.lineHeight()) : self(f)->Metrics(f.fontSize()).lineHeight;
        })
        .Method("GetAscender", [self](const FontAsset& f, int size) { return self(f)->Metrics(size).ascender; })
        .Params("size")
        .Method("GetLineHeight", [self](const FontAsset& f, int size) { return self(f)->Metrics(size).lineHeight; })
        .Params("size")
        .Method("GetAdvance", [self](const FontAsset& f, const std::string& ch) {
            return self(f)->Advance(f.fontSize(), FirstChar(ch));
        })
        .Params("ch")
        .Method("GetAdvance", [self](const FontAsset& f, const std::string& ch, int size) {
            return self(f)->Advance(size, FirstChar(ch));
        })
        .Params("ch, size");
}

void RegisterTextBindings() {
    // Measure(text, font, size) -> width, height unwrapped (font nil: the
    // default font); Measure(text, font, size, width) wraps at width.
    Class<TextLayout>("TextLayout")
        .Static("Measure", [](const std::string& text, std::shared_ptr<FontAsset> font, int size) {
            return Measure(text, font, size, 0, false);
        })
        .Params("text, font, size")
        .Static("Measure", [](const std::string& text, std::shared_ptr<FontAsset> font, int size, float width) {
            return Measure(text, font, size, width, true);
        })
        .Params("text, font, size, width");
}

}  // namespace ardel::lua
