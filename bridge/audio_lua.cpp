// Script bindings of the audio sources and the listener:
//   local src = obj:AddComponent("AudioSource")
//   src.clip = CS.ResManager.GetInstance():Load(CS.ResType.Audio, "Music/theme")
//   src.loop = true; src.volume = 0.5; src:Play()
//   src:PlayOneShot(clip, 0.8)
//   CS.AudioListener.volume = 0
#include <memory>

#include "bridge/audio_lua.h"
#include "bridge/binding.h"
#include "engine/audio/audio_source.h"

namespace ardel::lua {

void RegisterAudioBindings() {
    using engine::AudioClip;
    using engine::AudioListener;
    using engine::AudioSource;
    Class<AudioSource>("AudioSource")
        .Base<engine::Component>()
        .Property("clip", [](const AudioSource& s) { return s.clip(); },
                  [](AudioSource& s, std::shared_ptr<AudioClip> clip) { s.SetClip(std::move(clip)); })
        .Property("volume", [](const AudioSource& s) { return s.volume(); }, [](AudioSource& s, float v) { s.SetVolume(v); })
        .Field("loop", &AudioSource::loop)
        .Field("mute", &AudioSource::mute)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Property("isPlaying", [](const AudioSource& s) { return s.isPlaying(); })
        .Property("time", [](const AudioSource& s) { return s.time(); }, [](AudioSource& s, float t) { s.SetTime(t); })
        .Method("Play", [](AudioSource& s) { s.Play(); })
        .Method("Pause", [](AudioSource& s) { s.Pause(); })
        .Method("UnPause", [](AudioSource& s) { s.UnPause(); })
        .Method("Stop", [](AudioSource& s) { s.Stop(); })
        .Method("PlayOneShot", [](AudioSource& s, std::shared_ptr<AudioClip> clip) { s.PlayOneShot(std::move(clip)); })
        .Method("PlayOneShot", [](AudioSource& s, std::shared_ptr<AudioClip> clip, float scale) {
            s.PlayOneShot(std::move(clip), scale);
        });
    Class<AudioListener>("AudioListener")
        .Base<engine::Component>()
        .StaticProperty("volume", [] { return AudioListener::volume(); }, [](float v) { AudioListener::SetVolume(v); });
}

}  // namespace ardel::lua
