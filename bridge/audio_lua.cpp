// Script bindings of the audio sources and the listener:
//   local src = obj:AddComponent("AudioSource")
//   src.clip = CS.ResManager.GetInstance():Load(CS.ResType.Audio, "Music/theme")
//   src.loop = true; src.volume = 0.5; src:Play()
//   src:PlayOneShot(clip, 0.8)
//   CS.AudioListener.volume = 0
//   local bytes = CS.WavUtility.FromAudioClip(clip)      -- 16-bit PCM WAV
//   local again = CS.WavUtility.ToAudioClip(bytes, "copy")
#include <memory>

#include "bridge/audio_lua.h"
#include "bridge/binding.h"
#include "engine/assets/wav_codec.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"

namespace ardel::lua {

namespace {
struct WavUtility {};
}  // namespace

void RegisterAudioBindings() {
    // Clips to WAV bytes and back, for saving a recording or a generated sound.
    Class<WavUtility>("WavUtility")
        .Static("FromAudioClip", [](const engine::AudioClip& clip) {
            engine::codec::Samples s{clip.channels(), clip.frequency(), clip.GetData()};
            return engine::codec::EncodeWav16(s);
        })
        .Params("clip")
        .Static("ToAudioClip", [](const std::string& bytes, const std::string& name) {
            std::string whyNot;
            if (!engine::codec::IsWav(bytes)) throw std::invalid_argument("ToAudioClip: the bytes are no WAV file");
            auto clip = engine::AudioClipFromBytes(name, bytes, &whyNot);
            if (!clip) throw std::invalid_argument("ToAudioClip: " + whyNot);
            return clip;
        })
        .Params("bytes, name");

    using engine::AudioClip;
    using engine::AudioListener;
    using engine::AudioSource;
    Class<AudioSource>("AudioSource")
        .Base<engine::Component>()
        .Property("clip", &AudioSource::clip, &AudioSource::SetClip)
        .Property("volume", &AudioSource::volume, &AudioSource::SetVolume)
        .Field("loop", &AudioSource::loop)
        .Field("mute", &AudioSource::mute)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Property("isPlaying", &AudioSource::isPlaying)
        .Property("time", &AudioSource::time, &AudioSource::SetTime)
        .Method<&AudioSource::Play>("Play")
        .Method<&AudioSource::Pause>("Pause")
        .Method<&AudioSource::UnPause>("UnPause")
        .Method<&AudioSource::Stop>("Stop")
        // The scale left out is the member's default.
        .Method("PlayOneShot", [](AudioSource& s, std::shared_ptr<AudioClip> clip) { s.PlayOneShot(std::move(clip)); })
        .Params("clip")
        .Method<&AudioSource::PlayOneShot>("PlayOneShot")
        .Params("clip, scale");
    Class<AudioListener>("AudioListener")
        .Base<engine::Component>()
        .StaticProperty("volume", &AudioListener::volume, &AudioListener::SetVolume);
}

}  // namespace ardel::lua
