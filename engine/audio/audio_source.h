#pragma once
// Audio sources and the listener. A source plays one clip (looping or not)
// and any number of one-shot clips on top of it; the engine's AudioSystem
// (audio_system.h) advances every source by the frame clock while it mixes
// them, so `time` and `isPlaying` follow the sound that was rendered.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/scene/component.h"

namespace ardel::engine {

class AudioSystem;

class AudioSource final : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return m_clip; }
    // A new clip stops what the source played of the old one; one-shots go on.
    void SetClip(std::shared_ptr<AudioClip> clip);
    float volume() const { return m_volume; }
    // Kept within 0..1 (not a number counts as 0).
    void SetVolume(float volume);
    bool loop = false;
    bool mute = false;
    // Starts the clip when the component wakes up.
    bool playOnAwake = false;

    // A paused source resumes where it was (its clip and its one-shots; a
    // clip set while it was paused starts); otherwise the clip starts from
    // the beginning.
    void Play();
    // Freezes the clip and the one-shots; Play or UnPause goes on from there.
    void Pause();
    void UnPause();
    // Stops the clip (back to time 0) and drops the one-shots.
    void Stop();
    // Plays `clip` once on top of whatever plays, at volume x volumeScale.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);

    // The clip is playing, or a one-shot is (paused counts as not playing).
    bool isPlaying() const;
    bool isPaused() const { return m_paused; }
    // Seconds into the clip; setting it moves the play position (clamped to the clip).
    float time() const;
    void SetTime(float seconds);

    // Adds `frames` stereo frames at the mixer's rate to `out` and advances
    // the source by them. `gain` is the listener's volume.
    void MixInto(float* out, std::size_t frames, float gain);

    void Awake() override;
    void OnDestroy() override;

private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        double pos = 0;  // in the clip's frames
        float scale = 1;
    };
    // Mixes a clip from `pos` (in the clip's frames, advanced); false when
    // it came to its end (never when looping).
    // A null `out` advances the position only (no sink listens).
    static bool MixClip(const AudioClip& clip, double& pos, bool looping, float* out, std::size_t frames, float gain);
    static bool AdvanceClip(std::size_t len, int frequency, double& pos, bool looping, std::size_t frames);

    std::shared_ptr<AudioClip> m_clip;
    float m_volume = 1;
    bool m_playing = false;  // the clip (not the one-shots)
    bool m_paused = false;
    bool m_startOnResume = false;  // a clip set while paused
    double m_pos = 0;
    std::vector<Voice> m_oneShots;
};

// The ear of the scene: without an enabled listener on an active object
// nothing is heard. Its volume is the global output volume (static, as
// every listener hears the same mix).
class AudioListener final : public Component {
public:
    AudioListener() = default;
    // Volume of the running engine's output, 0..1 (1 without an engine).
    static float volume();
    static void SetVolume(float volume);

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace ardel::engine
