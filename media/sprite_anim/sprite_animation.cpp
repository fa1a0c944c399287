/*
 * Steps an Image through a list of sprites handed over at run time. Init must come first, as it
 * supplies both the list and the Image. Play, PlayReverse, Pause, Resume and Stop all switch
 * playback through SetPlaying, which also refreshes the cached frame count and step length that
 * Update works with.
 */
#include "media/sprite_anim/sprite_animation.h"

#include <stdexcept>
#include <string>

#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"

namespace ardel::media {

// Playback is not stopped here, and m_frameCount keeps the old size until the next SetPlaying:
// after 3 sprites are replaced by 5 during a looping run, it still wraps at index 3.
void SpriteAnimation::Init(std::vector<std::shared_ptr<engine::Sprite>> spriteCntr) {
    m_spriteCntr = std::move(spriteCntr);
    m_Image = engine::Handle<engine::Image>(sceneObject()->GetComponent<engine::Image>());
    m_curIndex = 0;
}

void SpriteAnimation::SetPlaying(bool on) {
    // An empty list can never be playing, whatever was asked for.
    if (m_spriteCntr.empty()) {
        m_isPlaying = false;
        return;
    }
    m_frameCount = static_cast<std::int32_t>(m_spriteCntr.size());
    m_interval = 1.0f / static_cast<float>(frameRate);
    m_isPlaying = on;
}

void SpriteAnimation::Show(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_spriteCntr.size()) {
        throw std::out_of_range("SpriteAnimation has no sprite at index " + std::to_string(index) + " (" +
                                std::to_string(m_spriteCntr.size()) + " sprites)");
    }
    engine::Image* image = m_Image.get();
    if (!image) throw std::logic_error("SpriteAnimation has no Image to show on (call Init on an object with one)");
    const auto& sprite = m_spriteCntr[static_cast<std::size_t>(index)];
    image->SetSprite(sprite);
    if (isSnap) image->SetNativeSize();
}

void SpriteAnimation::Play() {
    SetPlaying(true);
    m_isFoward = true;
    // A finished one-way run left the index past an end: start over.
    if (m_curIndex < 0 || m_curIndex >= static_cast<std::int32_t>(m_spriteCntr.size())) m_curIndex = 0;
    Show(m_curIndex);
}

void SpriteAnimation::PlayReverse() {
    SetPlaying(true);
    m_isFoward = false;
    if (m_curIndex < 0 || m_curIndex >= static_cast<std::int32_t>(m_spriteCntr.size())) {
        m_curIndex = static_cast<std::int32_t>(m_spriteCntr.size()) - 1;
    }
    Show(m_curIndex);
}

void SpriteAnimation::Pause() { SetPlaying(false); }

// Keeps the direction and index and shows nothing itself. During a run it does nothing, so a
// changed frameRate is not picked up.
void SpriteAnimation::Resume() {
    if (!m_isPlaying) SetPlaying(true);
}

void SpriteAnimation::Stop() {
    m_curIndex = 0;
    Show(0);
    SetPlaying(false);
}

void SpriteAnimation::Update() {
    if (!m_isPlaying) return;
    m_delta += static_cast<float>(engine().time().deltaTime);
    // With frameRate 10 and frames of 0.04 s the step comes on the third frame, at 0.12 s.
    if (!(m_delta > m_interval)) return;
    m_delta = 0;
    m_curIndex += m_isFoward ? 1 : -1;
    if (m_curIndex >= m_frameCount || m_curIndex < 0) {
        if (!isLoop) {
            SetPlaying(false);
            return;
        }
        // With 4 sprites, index 4 becomes 0 and index -1 becomes 3.
        m_curIndex = m_curIndex < 0 ? m_frameCount - 1 : 0;
    }
    // The list may have been replaced by Init while playing.
    if (static_cast<std::size_t>(m_curIndex) >= m_spriteCntr.size()) {
        SetPlaying(false);
        return;
    }
    Show(m_curIndex);
}

}  // namespace ardel::media
