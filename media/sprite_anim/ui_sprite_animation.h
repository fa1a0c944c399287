#pragma once
// Plays the sprites the scene's author listed (SpriteFrames) on the UI image
// of its object, sizing the image to each sprite. The step length is
// 1 / FPS, read every frame, so a change of FPS takes effect at once. With
// AutoPlay the component starts forwards on its first frame.
//
// After a non-looping run has passed an end the index rests one step beyond
// it; Play() from there turns playing off again on the next step without
// showing anything, so Rewind() (or Stop() then Play()) starts a new run.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/ui/image.h"

namespace ardel::media {

class UISpriteAnimation : public engine::Component {
public:
    float FPS = 60;
    std::vector<std::shared_ptr<engine::Sprite>> SpriteFrames;
    bool IsPlaying = false;
    bool Foward = true;
    bool AutoPlay = false;
    bool Loop = false;

    std::int32_t FrameCount() const { return static_cast<std::int32_t>(SpriteFrames.size()); }
    std::int32_t curFrame() const { return mCurFrame; }
    engine::Image* imageSource() const { return ImageSource.get(); }

    // Nothing is shown until the next step.
    void Play();
    void PlayReverse();
    void Pause();
    void Resume();
    // Both show sprite 0 at once; std::out_of_range without sprites.
    void Stop();
    void Rewind();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Show(std::int32_t index);

    engine::Handle<engine::Image> ImageSource;
    std::int32_t mCurFrame = 0;
    float mDelta = 0;
};

}  // namespace ardel::media
