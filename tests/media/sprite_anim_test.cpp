// Sprite frame animations against the fixed frame clock: when steps happen,
// the ends with and without looping, what Play does after a finished run,
// AutoPlay and FPS changes, and the sprite list's lookup by name; then the
// same components driven from a script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge/lua_env.h"
#include "engine/assets/assets.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "media/sprite_anim/atlas_asset.h"
#include "media/sprite_anim/sprite_animation.h"
#include "media/sprite_anim/ui_sprite_animation.h"

namespace ardel::media {
namespace {

using namespace engine;

std::vector<std::shared_ptr<Sprite>> MakeSprites(int n) {
    std::vector<std::shared_ptr<Sprite>> out;
    for (int i = 0; i < n; ++i) {
        // Sizes differ per sprite so a snap shows which one is on the image.
        auto tex = std::make_shared<Texture2D>("t" + std::to_string(i), 10 + i, 20 + i);
        out.push_back(std::make_shared<Sprite>("s" + std::to_string(i), tex,
                                               Rect{0, 0, static_cast<float>(10 + i), static_cast<float>(20 + i)},
                                               Vector2{0.5f, 0.5f}, 100.0f));
    }
    return out;
}

class SpriteAnimTest : public ::testing::Test {
public:
    SpriteAnimTest() {
        auto* canvas = engine.CreateObject("canvas");
        canvas->AddComponent<Canvas>();
        obj = engine.CreateObject("anim", canvas);
        obj->AddComponent<RectNode>();
        image = obj->AddComponent<Image>();
    }
    // The index of the sprite on the image, -1 for none or a foreign one.
    int Shown() const {
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            if (image->sprite() == sprites[i]) return static_cast<int>(i);
        }
        return -1;
    }
    Engine engine{std::make_unique<FixedClock>(0.02)};  // 50 frames per second
    SceneObject* obj = nullptr;
    Image* image = nullptr;
    std::vector<std::shared_ptr<Sprite>> sprites = MakeSprites(4);
};

// 1/15 s is 3.33 frames of 20 ms: the gathered time first exceeds it on the
// fourth frame, and the excess is dropped, so a step every fourth frame.
TEST_F(SpriteAnimTest, FifteenStepsASecondAtFiftyFramesStepEveryFourthFrame) {
    auto* anim = obj->AddComponent<SpriteAnimation>();
    anim->isLoop = true;
    anim->Init(sprites);
    anim->Play();
    EXPECT_EQ(Shown(), 0);
    std::vector<int> seen;
    for (int frame = 1; frame <= 16; ++frame) {
        engine.Tick();
        seen.push_back(anim->curIndex());
    }
    EXPECT_THAT(seen, ::testing::ElementsAre(0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 0));
    EXPECT_EQ(Shown(), 0);
    EXPECT_TRUE(anim->isPlaying());
}

TEST_F(SpriteAnimTest, EndsWithAndWithoutLoop) {
    struct Case {
        const char* name;
        bool loop;
        bool reverse;
        int ticks;         // steps of one frame each (frameRate 50 + 1: every frame a step)
        int index;         // where the index rests
        int shown;         // sprite on the image
        bool playing;
    };
    const Case cases[] = {
        {"forward, no loop: stops one past the end, last sprite stays", false, false, 4, 4, 3, false},
        {"forward, loop: wraps to the first", true, false, 4, 0, 0, true},
        {"backward, loop: from 0 to the last", true, true, 1, 3, 3, true},
        {"backward, no loop: stops one before the start", false, true, 1, -1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* anim = obj->AddComponent<SpriteAnimation>();
        anim->frameRate = 60;  // 1/60 s < 20 ms: one step per frame
        anim->isLoop = c.loop;
        anim->Init(sprites);
        c.reverse ? anim->PlayReverse() : anim->Play();
        for (int i = 0; i < c.ticks; ++i) engine.Tick();
        EXPECT_EQ(anim->curIndex(), c.index);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(anim->isPlaying(), c.playing);
        engine.DestroyImmediate(anim);
    }
}

TEST_F(SpriteAnimTest, PlayAfterAFinishedRunStartsOverPauseResumeAndStopKeepTheirIndex) {
    auto* anim = obj->AddComponent<SpriteAnimation>();
    anim->frameRate = 60;
    anim->Init(sprites);
    anim->Play();
    for (int i = 0; i < 5; ++i) engine.Tick();
    ASSERT_FALSE(anim->isPlaying());
    ASSERT_EQ(anim->curIndex(), 4);
    anim->Play();  // past the end: the first sprite again
    EXPECT_EQ(anim->curIndex(), 0);
    EXPECT_EQ(Shown(), 0);
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(anim->curIndex(), 2);

    anim->Pause();
    engine.Tick();
    EXPECT_EQ(anim->curIndex(), 2);
    anim->Resume();
    anim->Resume();  // already playing: nothing changes
    engine.Tick();
    EXPECT_EQ(anim->curIndex(), 3);

    for (int i = 0; i < 2; ++i) engine.Tick();
    ASSERT_FALSE(anim->isPlaying());
    anim->PlayReverse();  // past the end backwards: the last sprite
    EXPECT_EQ(anim->curIndex(), 3);
    EXPECT_EQ(Shown(), 3);

    anim->Stop();
    EXPECT_EQ(anim->curIndex(), 0);
    EXPECT_EQ(Shown(), 0);
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(SpriteAnimTest, WithoutSpritesPlayStaysOffAndFailsAndSnapSizesTheImage) {
    auto* anim = obj->AddComponent<SpriteAnimation>();
    anim->Init({});
    EXPECT_THROW(anim->Play(), std::out_of_range);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_THROW(anim->Stop(), std::out_of_range);

    anim->isSnap = true;
    anim->frameRate = 60;
    anim->Init(sprites);
    anim->Play();
    engine.Tick();
    EXPECT_EQ(obj->transform().asRectNode()->sizeDelta(), (Vector2{11, 21}));
}

TEST_F(SpriteAnimTest, UiAnimationAutoPlaysAlwaysSnapsAndPlayAfterPauseWaitsForTheStep) {
    auto* anim = obj->AddComponent<UISpriteAnimation>();
    anim->SpriteFrames = sprites;
    anim->AutoPlay = true;
    anim->FPS = 60;
    EXPECT_FALSE(anim->IsPlaying);
    engine.Tick();  // Start turns playing on, then the first step
    EXPECT_TRUE(anim->IsPlaying);
    EXPECT_EQ(anim->curFrame(), 1);
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(obj->transform().asRectNode()->sizeDelta(), (Vector2{11, 21}));

    anim->Pause();
    image->SetSprite(nullptr);
    anim->Play();
    EXPECT_EQ(Shown(), -1);  // nothing until the next step
    engine.Tick();
    EXPECT_EQ(Shown(), 2);

    // FPS is read every frame: 10 steps a second is one step per five frames.
    anim->FPS = 10;
    for (int i = 0; i < 4; ++i) engine.Tick();
    EXPECT_EQ(anim->curFrame(), 2);
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(anim->curFrame(), 3);
}

TEST_F(SpriteAnimTest, UiAnimationEndsRewindsAndNeedsSpritesToStop) {
    auto* anim = obj->AddComponent<UISpriteAnimation>();
    anim->FPS = 60;
    anim->Play();
    engine.Tick();  // no AutoPlay: Start turns it off
    EXPECT_FALSE(anim->IsPlaying);
    EXPECT_THROW(anim->Stop(), std::out_of_range);
    EXPECT_THROW(anim->Rewind(), std::out_of_range);

    anim->SpriteFrames = sprites;
    anim->Play();
    for (int i = 0; i < 4; ++i) engine.Tick();
    EXPECT_FALSE(anim->IsPlaying);
    EXPECT_EQ(anim->curFrame(), 4);
    EXPECT_EQ(Shown(), 3);
    anim->Play();  // from past the end the next step ends the run again
    engine.Tick();
    EXPECT_FALSE(anim->IsPlaying);
    EXPECT_EQ(Shown(), 3);

    anim->Rewind();
    EXPECT_EQ(Shown(), 0);
    EXPECT_TRUE(anim->IsPlaying);
    anim->Loop = true;
    anim->PlayReverse();
    engine.Tick();
    EXPECT_EQ(anim->curFrame(), 3);
}

TEST(AtlasAssetTest, FindsTheFirstOfEqualNamesExactlyAndNoneForOthers) {
    Engine engine{std::make_unique<FixedClock>(0.02)};
    auto* atlas = engine.CreateObject("atlas")->AddComponent<AtlasAsset>();
    auto a = MakeSprites(2);
    auto twin = std::make_shared<Sprite>("s0", a[1]->texture(), a[1]->rect(), Vector2{}, 100.0f);
    atlas->AddSprite(a[0]);
    atlas->AddSprite(twin);
    atlas->AddSprite(a[1]);
    EXPECT_EQ(atlas->GetSpriteByName("s0"), a[0]);
    EXPECT_EQ(atlas->GetSpriteByName("s1"), a[1]);
    EXPECT_EQ(atlas->GetSpriteByName("S0"), nullptr);
    EXPECT_EQ(atlas->GetSpriteByName(""), nullptr);
    EXPECT_EQ(&atlas->sprites(), &atlas->spriteList);
    EXPECT_EQ(atlas->sprites().size(), 3u);
}

class SpriteAnimLuaTest : public SpriteAnimTest {
public:
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "test"); }
    lua::LuaEnv env;
};

TEST_F(SpriteAnimLuaTest, ScriptsInitPlayAndReadTheAnimationAndTheAtlas) {
    auto* atlas = obj->AddComponent<AtlasAsset>();
    for (const auto& s : sprites) atlas->AddSprite(s);
    EXPECT_EQ(Run(R"(
        local obj = CS.SceneObject.Find("canvas/anim")
        local atlas = obj:GetComponent("Components.AtlasAsset")
        anim = obj:AddComponent("SpriteAnimation")
        anim.frameRate = 60
        anim.isLoop = true
        anim:Init({atlas:GetSpriteByName("s2"), atlas:GetSpriteByName("s3")})
        anim:PlayReverse()
        return tostring(anim.isPlaying) .. " " .. anim.curIndex .. " " .. #atlas.sprites .. " " ..
               tostring(atlas:GetSpriteByName("nope"))
    )"),
              "true 0 4 nil");
    EXPECT_EQ(Shown(), 2);
    engine.Tick();
    EXPECT_EQ(Shown(), 3);  // backward from 0 wraps to the last of the two
    EXPECT_EQ(Run(R"(
        anim:Stop()
        local ui = CS.SceneObject.Find("canvas/anim"):AddComponent("UISpriteAnimation")
        ui.SpriteFrames = CS.SceneObject.Find("canvas/anim"):GetComponent("Components.AtlasAsset").sprites
        ui.FPS = 60
        ui:Rewind()
        return ui.FrameCount .. " " .. tostring(ui.IsPlaying) .. " " .. tostring(anim.isPlaying)
    )"),
              "4 true false");
    EXPECT_THROW(Run("CS.SceneObject.Find('canvas/anim'):AddComponent('SpriteAnimation'):Play()"), lua::LuaError);
}

}  // namespace
}  // namespace ardel::media
