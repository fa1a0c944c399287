#include "engine/assets/kinds/builtin_kinds.h"
#include "engine/assets/kinds/kind_support.h"

namespace ardel::engine::kinds {

namespace {
std::shared_ptr<Asset> Decode(std::string name, std::string_view bytes, const AssetResolver&, std::string_view source) {
    // TrueType (00 01 00 00, "true") and OpenType ("OTTO") files keep their bytes.
    if (bytes.size() >= 4 && (bytes.substr(0, 4) == std::string_view("\0\1\0\0", 4) || bytes.substr(0, 4) == "OTTO" ||
                              bytes.substr(0, 4) == "true")) {
        return std::make_shared<Font>(name, std::vector<std::string>{name}, 16, 18, std::string(bytes));
    }
    auto d = ParseJson(bytes, source);
    if (!d.is_object()) Fail(source, "a font is a JSON object or a TrueType file");
    auto names = d.value("fontNames", std::vector<std::string>{name});
    int size = d.value("fontSize", 16);
    return std::make_shared<Font>(std::move(name), std::move(names), size, d.value("lineHeight", size + 2), std::string());
}
}  // namespace

// A .font.json is left to the decoder: the bundle builder has never
// checked it.
AssetKindInfo FontKind() { return {AssetKind::Font, "font", {{".font.json"}, {".ttf"}, {".otf"}}, Decode}; }

}  // namespace ardel::engine::kinds
