#include "engine/assets/kinds/builtin_kinds.h"

namespace ardel::engine::kinds {

namespace {
std::shared_ptr<Asset> Decode(std::string name, std::string_view bytes, const AssetResolver&, std::string_view) {
    return std::make_shared<TextAsset>(std::move(name), std::string(bytes));
}
}  // namespace

// Movies (.svga) are loaded as bytes for the players that read them.
AssetKindInfo TextKind() {
    return {AssetKind::TextAsset,
            "text",
            {{".txt"}, {".bytes"}, {".json"}, {".xml"}, {".csv"}, {".md"}, {".yaml"}, {".html"}, {".htm"}, {".lua"}, {".svga"}},
            Decode};
}

}  // namespace ardel::engine::kinds
