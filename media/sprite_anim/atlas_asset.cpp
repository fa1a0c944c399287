/*
 * Searches from the front of a list that may hold null entries; these are passed over, never
 * compared or returned.
 */
#include "media/sprite_anim/atlas_asset.h"

namespace ardel::media {

std::shared_ptr<engine::Sprite> AtlasAsset::GetSpriteByName(std::string_view spriteName) const {
    for (const auto& sprite : spriteList) {
        if (sprite && sprite->name() == spriteName) return sprite;
    }
    return nullptr;
}

void AtlasAsset::AddSprite(std::shared_ptr<engine::Sprite> sprite) { spriteList.push_back(std::move(sprite)); }

}  // namespace ardel::media
