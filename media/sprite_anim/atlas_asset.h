#pragma once
// A named list of sprites kept on a scene object, filled by the scene's
// author ("spriteList") or by AddSprite, searched by exact sprite name.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/scene/component.h"

namespace ardel::media {

class AtlasAsset : public engine::Component {
public:
    std::vector<std::shared_ptr<engine::Sprite>> spriteList;

    // The first sprite in list order named exactly `spriteName`, or nullptr.
    std::shared_ptr<engine::Sprite> GetSpriteByName(std::string_view spriteName) const;
    // Duplicates are kept: GetSpriteByName finds the earlier one.
    void AddSprite(std::shared_ptr<engine::Sprite> sprite);
    std::vector<std::shared_ptr<engine::Sprite>>& sprites() { return spriteList; }
};

}  // namespace ardel::media
