// The scene classes of the sprite animations. Fields:
//   SpriteAnimation        "frameRate" (int, 15), "isLoop" (false), "isSnap" (false)
//   UISpriteAnimation      "FPS" (60), "SpriteFrames" (list of sprite resource paths, []),
//                          "IsPlaying" (false), "Foward" (true), "AutoPlay" (false), "Loop" (false)
//   Components.AtlasAsset  "spriteList" (list of sprite resource paths, [])
// Sprite lists read back as the sprites' names.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/scene/component_registry.h"
#include "media/sprite_anim/atlas_asset.h"
#include "media/sprite_anim/sprite_animation.h"
#include "media/sprite_anim/ui_sprite_animation.h"

namespace ardel {

namespace {
using json = nlohmann::json;
using SpriteList = std::vector<std::shared_ptr<engine::Sprite>>;

// A missing frame is a scene error: skipping it would shift every later index.
SpriteList SpritesFromJson(const json& v, const char* field) {
    if (!v.is_array()) throw std::invalid_argument(std::string(field) + " is a list of sprite resource paths");
    SpriteList out;
    out.reserve(v.size());
    for (const auto& entry : v) {
        if (!entry.is_string()) throw std::invalid_argument(std::string(field) + " is a list of sprite resource paths");
        const auto path = entry.get<std::string>();
        auto sprite = engine::Resources::Load<engine::Sprite>(path, engine::AssetKind::Sprite);
        if (!sprite) throw std::invalid_argument("no sprite resource '" + path + "'");
        out.push_back(std::move(sprite));
    }
    return out;
}

json SpriteNames(const SpriteList& list) {
    json out = json::array();
    for (const auto& s : list) out.push_back(s ? json(s->name()) : json(nullptr));
    return out;
}
}  // namespace

void RegisterSpriteAnimClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    using media::AtlasAsset;
    using media::SpriteAnimation;
    using media::UISpriteAnimation;
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<SpriteAnimation>("SpriteAnimation")
        .Field("frameRate", &SpriteAnimation::frameRate)
        .Field("isLoop", &SpriteAnimation::isLoop)
        .Field("isSnap", &SpriteAnimation::isSnap);
    registry.Register<UISpriteAnimation>("UISpriteAnimation")
        .Field("FPS", &UISpriteAnimation::FPS)
        .Property<json>("SpriteFrames", [](const UISpriteAnimation& a) { return SpriteNames(a.SpriteFrames); },
                        [](UISpriteAnimation& a, const json& v) { a.SpriteFrames = SpritesFromJson(v, "SpriteFrames"); })
        .Field("IsPlaying", &UISpriteAnimation::IsPlaying)
        .Field("Foward", &UISpriteAnimation::Foward)
        .Field("AutoPlay", &UISpriteAnimation::AutoPlay)
        .Field("Loop", &UISpriteAnimation::Loop);
    registry.Register<AtlasAsset>("Components.AtlasAsset")
        .Property<json>("spriteList", [](const AtlasAsset& a) { return SpriteNames(a.spriteList); },
                        [](AtlasAsset& a, const json& v) { a.spriteList = SpritesFromJson(v, "spriteList"); });
}

}  // namespace ardel
