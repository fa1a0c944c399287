#pragma once
// Plays a list of sprites given by a script on the UI image of its object,
// one sprite per step, forwards or backwards, once or looping. Steps happen
// in Update once the gathered frame time exceeds 1 / frameRate; the excess is
// dropped, so there is at most one step per frame.
//
// After a non-looping run has passed an end, the index rests one step beyond
// it and playing is off. Play() then starts again from the first sprite and
// PlayReverse() from the last, rather than failing on the index.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/ui/image.h"

namespace ardel::media {

class SpriteAnimation : public engine::Component {
public:
    std::int32_t frameRate = 15;
    bool isLoop = false;
    bool isSnap = false;

    bool isPlaying() const { return m_isPlaying; }
    bool isForward() const { return m_isFoward; }
    std::int32_t curIndex() const { return m_curIndex; }
    std::int32_t frameCount() const { return m_frameCount; }
    const std::vector<std::shared_ptr<engine::Sprite>>& sprites() const { return m_spriteCntr; }

    // Keeps the list, takes the image on this object, index 0.
    void Init(std::vector<std::shared_ptr<engine::Sprite>> spriteCntr);
    // Both show the sprite at the index at once; std::out_of_range without one.
    void Play();
    void PlayReverse();
    void Pause();
    void Resume();
    void Stop();

    void Update() override;

private:
    void SetPlaying(bool on);
    void Show(std::int32_t index);

    bool m_isPlaying = false;
    bool m_isFoward = true;
    std::int32_t m_curIndex = 0;
    std::int32_t m_frameCount = 0;
    float m_delta = 0;
    float m_interval = 0;
    engine::Handle<engine::Image> m_Image;
    std::vector<std::shared_ptr<engine::Sprite>> m_spriteCntr;
};

}  // namespace ardel::media
