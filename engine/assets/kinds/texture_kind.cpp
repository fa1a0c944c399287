#include "engine/assets/kinds/builtin_kinds.h"
#include "engine/assets/kinds/kind_support.h"

namespace ardel::engine::kinds {

namespace {
std::shared_ptr<Asset> Decode(std::string name, std::string_view bytes, const AssetResolver&, std::string_view source) {
    auto tex = std::make_shared<Texture2D>(std::move(name), 0, 0);
    std::string why;
    if (!tex->LoadImage(bytes, &why)) Fail(source, "not a PNG or JPEG image this engine decodes: " + why);
    return tex;
}
}  // namespace

AssetKindInfo TextureKind() { return {AssetKind::Texture, "texture", {{".png"}, {".jpg"}, {".jpeg"}}, Decode}; }

}  // namespace ardel::engine::kinds
