#include "engine/assets/kinds/builtin_kinds.h"
#include "engine/assets/kinds/kind_support.h"
#include "engine/ui/sprite_atlas_registry.h"

namespace ardel::engine::kinds {

namespace {
std::shared_ptr<Asset> Decode(std::string name, std::string_view bytes, const AssetResolver& resolve, std::string_view source) {
    auto d = ParseJson(bytes, source);
    if (!d.is_object() || !d.contains("sprites") || !d["sprites"].is_array()) Fail(source, "an atlas needs a \"sprites\" list");
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (const auto& s : d["sprites"]) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) Fail(source, "every atlas sprite needs a name");
        sprites.push_back(SpriteFromDescription(s["name"].get<std::string>(), s, resolve, source));
    }
    std::string tag = d.value("tag", name);
    auto atlas = std::make_shared<SpriteAtlas>(std::move(name), std::move(tag), std::move(sprites));
    SpriteAtlasRegistry::Register(atlas);  // images find loaded atlases by tag
    return atlas;
}
}  // namespace

AssetKindInfo AtlasKind() { return {AssetKind::SpriteAtlas, "atlas", {{".atlas.json", true}}, Decode}; }

}  // namespace ardel::engine::kinds
