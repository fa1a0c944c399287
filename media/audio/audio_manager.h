#pragma once
// Kiv.AudioManager: the one service through which scripts play sound.
// Background music on one looping source (optionally cross-faded), sound
// effects on one shared effect source, and numbered slots (extra sources,
// the list only grows) for looping or one-shot sounds, by resource name or
// from a URL; the music and sound switches and volumes and the global mute.
// A singleton component on the node "AudioManager" under the scene root.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/scene_object.h"

namespace ardel::engine {
class WebLoad;
}

namespace ardel::Kiv {

// What the cross-fade task is given.
struct CrossFadeSoundParam {
    engine::Handle<engine::AudioSource> source;
    std::shared_ptr<engine::AudioClip> clip;  // none for a fading stop
    float volume = 0;                         // the final volume
    float fadeLength = 0;                     // seconds for the whole fade
};

class AudioManager final : public engine::Component {
public:
    // Extra factor for sounds started by Play.
    static float soundVolumeFactor;
    // Keeps the global output at 0 even when unmuted.
    bool forceMute = false;

    // Finds or creates the service under the scene root on every call.
    static AudioManager* GetInstance();

    bool Music() const { return m_enableMusic; }
    void SetMusic(bool on);
    float MusicVolume() const { return m_musicVolume; }
    void SetMusicVolume(float volume);
    bool Sound() const { return m_enableSound; }
    void SetSound(bool on) { m_enableSound = on; }
    float SoundVolume() const { return m_soundVolume; }
    void SetSoundVolume(float volume) { m_soundVolume = volume; }
    // True while the global output volume is 0.
    bool Mute() const;
    void SetMute(bool mute);

    void Play(const std::string& name, float volume);
    void Play(const std::string& name, int count, float volume);
    // Does not look at the sound switch.
    void Play(const std::string& name, int count, engine::AudioSource* source, float volume);
    // The slot's source, or null when sound is off.
    engine::AudioSource* PlayInSlot(const std::string& name, bool isLoop, float volume);
    void PlayOneShot(const std::string& name, float volume);
    // Throws std::invalid_argument for a URL that is not http or https.
    void PlayOneShotByUrl(const std::string& url, float volume);
    void PlayBackground(const std::string& name, float volume, float fadeLength);

    void PauseAll();
    void PauseAllSlot();
    void PauseBackground();
    void ResumeAll();
    void ResumeAllSlot();
    void ResumeBackground();
    void ModifyBackgroundVolume(float volume);
    void RestoreBackgroundVolume();
    void StopSoundEffect();
    void StopBySlot(int slot);
    void StopAllSlot();
    void StopAll();
    void StopBackground();
    // > 0: fades the music out over that many seconds; otherwise StopBackground().
    void StopBackground(float fadeLength);
    void MuteSound(engine::SceneObject* obj);
    float GetSlotAudioLength(int slot) const;

    // name when count < 2; else name without its last character followed by
    // a random 1..count. Throws std::invalid_argument for an empty name then.
    std::string RandomAudioClip(const std::string& name, int count);

    engine::AudioSource* backgroundSource() const { return m_bgAS.get(); }
    engine::AudioSource* effectSource() const { return m_effectAS.get(); }
    int slotCount() const { return static_cast<int>(m_slotAS.size()); }
    engine::AudioSource* slotSource(int slot) const;
    bool isPaused() const { return m_isPaused; }
    float bgVolume() const { return m_bgVolume; }

    void Awake() override;
    void OnDestroy() override;

private:
    void DoPlay(const std::string& name, engine::AudioSource* source, bool isOneShot, float volume, float fadeLength);
    engine::AudioSource* TakeFreeSlot();
    engine::AudioSource* AddSource();
    engine::FrameTask CrossFadeSound(CrossFadeSoundParam param);
    engine::FrameTask SlotOneShot(std::shared_ptr<engine::AudioClip> clip, engine::Handle<engine::AudioSource> slot, float volume);
    engine::FrameTask OneShotTask(std::string name, engine::Handle<engine::AudioSource> slot, float volume);
    engine::FrameTask UrlOneShotTask(std::shared_ptr<engine::WebLoad> load, engine::Handle<engine::AudioSource> slot, float volume);

    bool m_enableMusic = true;
    bool m_enableSound = true;
    bool m_isPaused = false;
    float m_musicVolume = 1;
    float m_soundVolume = 1;
    float m_bgVolume = 1;
    engine::Handle<engine::AudioSource> m_bgAS;
    engine::Handle<engine::AudioSource> m_effectAS;
    std::vector<engine::Handle<engine::AudioSource>> m_slotAS;
    std::mt19937 m_random{std::random_device{}()};
    static engine::Handle<AudioManager> m_instance;
};

// Registers the class and installs the click sound of UI listeners.
void RegisterAudioManagerClasses();

}  // namespace ardel::Kiv
