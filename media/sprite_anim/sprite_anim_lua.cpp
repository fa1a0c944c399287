// Script bindings of the sprite animations and the sprite list.
//   local anim = obj:AddComponent("SpriteAnimation")   -- obj has an Image
//   anim.frameRate = 12; anim.isLoop = true
//   anim:Init({s1, s2, s3})                            -- a list of Sprite values
//   anim:Play()          -- PlayReverse, Pause, Resume, Stop; anim.isPlaying
//   local ui = obj:GetComponent("UISpriteAnimation")   -- ui:Play(), ui:Rewind() ...
//   local atlas = obj:GetComponent("Components.AtlasAsset")
//   local s = atlas:GetSpriteByName("walk_0")          -- nil when absent
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bridge/binding.h"
#include "media/sprite_anim/atlas_asset.h"
#include "media/sprite_anim/sprite_animation.h"
#include "media/sprite_anim/ui_sprite_animation.h"

namespace ardel {

// Binds the three components under the same class names that RegisterSpriteAnimClasses uses, so a
// name found in scene data is the one a script asks for. Most properties read and write the
// component's public fields directly, with no range check here; the values are first used when the
// component next plays or steps.
void RegisterSpriteAnimBindings() {
    using media::AtlasAsset;
    using media::SpriteAnimation;
    using media::UISpriteAnimation;
    using SpriteList = std::vector<std::shared_ptr<engine::Sprite>>;

    // The sprite list has no property here, so a script must call Init before Play, or Play throws
    // for want of a sprite. A new frameRate only changes the field: the step length is worked out
    // in SetPlaying, so going from 10 to 20 during a run keeps steps of 0.1 s until the next Play,
    // PlayReverse or Pause. isLoop and isSnap are read when needed and act at once.
    lua::Class<SpriteAnimation>("SpriteAnimation")
        .Base<engine::Component>()
        .Property("frameRate", [](const SpriteAnimation& a) { return a.frameRate; },
                  [](SpriteAnimation& a, std::int32_t r) { a.frameRate = r; })
        .Property("isLoop", [](const SpriteAnimation& a) { return a.isLoop; }, [](SpriteAnimation& a, bool on) { a.isLoop = on; })
        .Property("isSnap", [](const SpriteAnimation& a) { return a.isSnap; }, [](SpriteAnimation& a, bool on) { a.isSnap = on; })
        .Property("isPlaying", &SpriteAnimation::isPlaying)
        // 0-based, as the component counts.
        .Property("curIndex", &SpriteAnimation::curIndex)
        .Method("Init", [](SpriteAnimation& a, SpriteList sprites) { a.Init(std::move(sprites)); })
        .Params("spriteCntr")
        .Method<&SpriteAnimation::Play>("Play")
        .Method<&SpriteAnimation::PlayReverse>("PlayReverse")
        .Method<&SpriteAnimation::Pause>("Pause")
        .Method<&SpriteAnimation::Resume>("Resume")
        .Method<&SpriteAnimation::Stop>("Stop");

    // SpriteFrames is handed over by value, so appending to the Lua list changes nothing until the
    // list is assigned back. Assigning it leaves curFrame where it was, and the next step checks
    // that index against the new count. Setting IsPlaying to true does the same as Resume.
    // AutoPlay is read only in Start, so a later change has no effect.
    lua::Class<UISpriteAnimation>("UISpriteAnimation")
        .Base<engine::Component>()
        .Property("FPS", [](const UISpriteAnimation& a) { return a.FPS; }, [](UISpriteAnimation& a, float f) { a.FPS = f; })
        .Property("SpriteFrames", [](const UISpriteAnimation& a) { return a.SpriteFrames; },
                  [](UISpriteAnimation& a, SpriteList s) { a.SpriteFrames = std::move(s); })
        .Property("IsPlaying", [](const UISpriteAnimation& a) { return a.IsPlaying; },
                  [](UISpriteAnimation& a, bool on) { a.IsPlaying = on; })
        .Property("Foward", [](const UISpriteAnimation& a) { return a.Foward; }, [](UISpriteAnimation& a, bool on) { a.Foward = on; })
        .Property("AutoPlay", [](const UISpriteAnimation& a) { return a.AutoPlay; },
                  [](UISpriteAnimation& a, bool on) { a.AutoPlay = on; })
        .Property("Loop", [](const UISpriteAnimation& a) { return a.Loop; }, [](UISpriteAnimation& a, bool on) { a.Loop = on; })
        .Property("FrameCount", &UISpriteAnimation::FrameCount)
        .Property("curFrame", &UISpriteAnimation::curFrame)
        .Method<&UISpriteAnimation::Play>("Play")
        .Method<&UISpriteAnimation::PlayReverse>("PlayReverse")
        .Method<&UISpriteAnimation::Pause>("Pause")
        .Method<&UISpriteAnimation::Resume>("Resume")
        .Method<&UISpriteAnimation::Stop>("Stop")
        .Method<&UISpriteAnimation::Rewind>("Rewind");

    // "sprites" and "spriteList" are two names for one vector, so a write through either replaces
    // what GetSpriteByName searches. The copies hold shared pointers: the sprites themselves are
    // shared, not duplicated.
    lua::Class<AtlasAsset>("Components.AtlasAsset")
        .Base<engine::Component>()
        // The list itself: a copy in Lua, so write it back to change it.
        .Property("sprites", [](const AtlasAsset& a) { return a.spriteList; },
                  [](AtlasAsset& a, SpriteList s) { a.spriteList = std::move(s); })
        .Property("spriteList", [](const AtlasAsset& a) { return a.spriteList; },
                  [](AtlasAsset& a, SpriteList s) { a.spriteList = std::move(s); })
        .Method("GetSpriteByName", [](const AtlasAsset& a, const std::string& name) { return a.GetSpriteByName(name); })
        .Params("spriteName")
        .Method("AddSprite", [](AtlasAsset& a, std::shared_ptr<engine::Sprite> s) { a.AddSprite(std::move(s)); })
        .Params("sprite");
}

}  // namespace ardel
