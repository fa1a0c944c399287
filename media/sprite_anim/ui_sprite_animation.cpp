/*
 * Steps an Image through SpriteFrames while IsPlaying is set. Most controls only set flags that
 * Update acts on later; Stop and Rewind also show sprite 0 themselves. Awake must have run before
 * anything is shown, because it looks up the Image once.
 */
#include "media/sprite_anim/ui_sprite_animation.h"

#include <stdexcept>
#include <string>

#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"

namespace ardel::media {

void UISpriteAnimation::Awake() { ImageSource = engine::Handle<engine::Image>(sceneObject()->GetComponent<engine::Image>()); }

void UISpriteAnimation::Start() {
    if (AutoPlay) {
        IsPlaying = true;
        Foward = true;
    } else {
        // Overwrites an IsPlaying set in the scene or by a Play() made before Start.
        IsPlaying = false;
    }
}

void UISpriteAnimation::Show(std::int32_t index) {
    if (index < 0 || index >= FrameCount()) {
        throw std::out_of_range("UISpriteAnimation has no sprite at index " + std::to_string(index) + " (" +
                                std::to_string(SpriteFrames.size()) + " sprites)");
    }
    engine::Image* image = ImageSource.get();
    if (!image) throw std::logic_error("UISpriteAnimation has no Image on its object");
    image->SetSprite(SpriteFrames[static_cast<std::size_t>(index)]);
    image->SetNativeSize();
}

void UISpriteAnimation::Play() {
    IsPlaying = true;
    Foward = true;
}

// After a forward run over 4 sprites has ended at index 4, the next step goes to 3 and shows the
// last sprite.
void UISpriteAnimation::PlayReverse() {
    IsPlaying = true;
    Foward = false;
}

void UISpriteAnimation::Pause() { IsPlaying = false; }

void UISpriteAnimation::Resume() {
    if (!IsPlaying) IsPlaying = true;
}

void UISpriteAnimation::Stop() {
    mCurFrame = 0;
    Show(0);
    IsPlaying = false;
}

void UISpriteAnimation::Rewind() {
    mCurFrame = 0;
    Show(0);
    IsPlaying = true;
    Foward = true;
}

void UISpriteAnimation::Update() {
    // Without sprites the flag stays set, so playback begins once SpriteFrames is filled.
    if (!IsPlaying || FrameCount() <= 0) return;
    mDelta += static_cast<float>(engine().time().deltaTime);
    if (!(mDelta > 1.0f / FPS)) return;
    mDelta = 0;
    mCurFrame += Foward ? 1 : -1;
    if (mCurFrame >= FrameCount() || mCurFrame < 0) {
        if (!Loop) {
            IsPlaying = false;
            return;
        }
        mCurFrame = mCurFrame < 0 ? FrameCount() - 1 : 0;
    }
    Show(mCurFrame);
}

}  // namespace ardel::media
