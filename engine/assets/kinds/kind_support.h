#pragma once
// What the kinds' decoders share: the error naming the file, JSON parsing,
// references to other assets and number lists.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/assets.h"

namespace ardel::engine::kinds {

[[noreturn]] void Fail(std::string_view source, const std::string& what);

nlohmann::json ParseJson(std::string_view bytes, std::string_view source);

// The asset a description names by `ref` (a sprite's texture, say); fails
// unless `ref` is a name the resolver finds as a T.
template <class T>
std::shared_ptr<T> Resolve(const AssetResolver& resolve, const nlohmann::json& ref, AssetKind kind, std::string_view source) {
    if (!ref.is_string()) Fail(source, "expected the name of a " + std::string(AssetKindName(kind)));
    auto name = ref.get<std::string>();
    auto asset = resolve ? std::dynamic_pointer_cast<T>(resolve(name, kind)) : nullptr;
    if (!asset) Fail(source, "no " + std::string(AssetKindName(kind)) + " named '" + name + "'");
    return asset;
}

// Exactly n numbers.
std::vector<float> Floats(const nlohmann::json& j, std::size_t n, std::string_view source, std::string_view what);

// A sprite from its description (a .sprite.json, or one entry of an atlas);
// in sprite_kind.cpp.
std::shared_ptr<Sprite> SpriteFromDescription(std::string name, const nlohmann::json& d, const AssetResolver& resolve,
                                              std::string_view source);

}  // namespace ardel::engine::kinds
