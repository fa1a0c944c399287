#include "engine/assets/image_codec.h"
#include "engine/assets/kinds/builtin_kinds.h"
#include "engine/assets/kinds/kind_support.h"

namespace ardel::engine::kinds {

std::shared_ptr<Sprite> SpriteFromDescription(std::string name, const nlohmann::json& d, const AssetResolver& resolve,
                                              std::string_view source) {
    if (!d.is_object()) Fail(source, "a sprite is a JSON object");
    auto tex = Resolve<Texture2D>(resolve, d.value("texture", nlohmann::json()), AssetKind::Texture, source);
    Rect rect{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())};
    if (d.contains("rect")) {
        auto r = Floats(d["rect"], 4, source, "rect");
        rect = {r[0], r[1], r[2], r[3]};
        if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 || rect.x + rect.width > static_cast<float>(tex->width()) ||
            rect.y + rect.height > static_cast<float>(tex->height())) {
            Fail(source, "sprite rect lies outside its texture");
        }
    }
    Vector2 pivot{0.5f, 0.5f};
    if (d.contains("pivot")) {
        auto p = Floats(d["pivot"], 2, source, "pivot");
        pivot = {p[0], p[1]};
    }
    return std::make_shared<Sprite>(d.value("name", std::move(name)), std::move(tex), rect, pivot,
                                    d.value("pixelsPerUnit", 100.0f));
}

namespace {
std::shared_ptr<Asset> Decode(std::string name, std::string_view bytes, const AssetResolver& resolve, std::string_view source) {
    // An image file asked for as a sprite is a sprite of the whole image.
    if (auto img = codec::DecodeImage(bytes, Texture2D::kMaxSize)) {
        auto tex = std::make_shared<Texture2D>(name, 0, 0);
        tex->Reinitialize(img->width, img->height, img->channels == 4 ? TextureFormat::RGBA32 : TextureFormat::RGB24,
                          std::move(img->rgba));
        Rect r{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())};
        return std::make_shared<Sprite>(std::move(name), std::move(tex), r, Vector2{0.5f, 0.5f}, 100.0f);
    }
    return SpriteFromDescription(std::move(name), ParseJson(bytes, source), resolve, source);
}
}  // namespace

AssetKindInfo SpriteKind() { return {AssetKind::Sprite, "sprite", {{".sprite.json", true}}, Decode}; }

}  // namespace ardel::engine::kinds
