#pragma once
// The engine's sound: a mixer that sums the audio sources into 48 kHz stereo
// float frames, advanced by the frame clock, and the outputs that take the
// mix. Outputs are none (headless: the sources still advance), a WAV file
// (wav_output.h) or the sound device (sdl_audio_device.h).
//
// At the start of each frame (the Input phase) the mixer renders the real
// time that passed since the last frame with the state the sources were left
// in: a source started during a frame is heard from the next frame's start.
// Frame n ends at sample round(unscaledTime x 48000), so the mix of a run is
// sample-exact with its frame clock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/scene/object.h"

namespace ardel::engine {

class Engine;
class AudioSource;
class AudioListener;

// Where the mix goes. Write takes interleaved stereo frames at 48 kHz.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void Write(const float* frames, std::size_t count) = 0;
    // Finishes the output (a file's header); called once, before destruction.
    virtual void Close() {}
};

class AudioSystem {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    explicit AudioSystem(Engine& engine);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    static AudioSystem& Of(Engine& engine);

    // The global output volume (the listener's), kept within 0..1.
    float volume() const { return m_volume; }
    void SetVolume(float volume);

    void AddOutput(std::unique_ptr<AudioOutput> output);
    // Closes every output (the WAV file gets its final header); false when
    // one failed (the reason is logged as an error).
    bool CloseOutputs();

    // Renders `frames` stereo frames into `out` (overwritten) and advances
    // every live source by them; a null `out` only advances them (what the
    // frame hook does when there is no output). The frame hook calls it; tests and
    // benchmarks may too.
    void Mix(float* out, std::size_t frames);
    // Frames rendered by the frame hook so far.
    std::int64_t framesRendered() const { return m_rendered; }

    // Sources and listeners tell the system they exist (Awake to OnDestroy).
    void Add(AudioSource& source);
    void Remove(AudioSource& source);
    void Add(AudioListener& listener);
    void Remove(AudioListener& listener);
    bool hasListener() const;

private:
    void RenderFrame();

    Engine& m_engine;
    std::uint64_t m_hook = 0;
    float m_volume = 1;
    std::int64_t m_rendered = 0;
    std::vector<Handle<AudioSource>> m_sources;
    std::vector<Handle<AudioListener>> m_listeners;
    std::vector<std::unique_ptr<AudioOutput>> m_outputs;
    std::vector<float> m_block;
    bool m_warnedNoListener = false;
};

// A clip from a file's bytes, its format (WAV or OGG Vorbis) told by the
// bytes; null when they are neither or damaged, with the reason in `whyNot`.
std::shared_ptr<AudioClip> AudioClipFromBytes(std::string name, std::string_view bytes, std::string* whyNot = nullptr);

}  // namespace ardel::engine
