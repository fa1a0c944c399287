// Script binding of Kiv.AudioManager:
//   local audio = CS.Kiv.AudioManager.GetInstance()
//   audio:PlayBackground("Music/theme", 1, 2)   -- cross-fades over 2 s
//   audio:Play("Sound/hit1", 3, 1)              -- one of hit1..hit3
//   local src = audio:PlayInSlot("Sound/engine", true, 0.5)
//   audio.MusicVolume = 0.5; audio.Mute = true
#include <string>

#include "bridge/binding.h"
#include "media/audio/audio_manager.h"

namespace ardel {

void RegisterAudioManagerBindings() {
    using engine::AudioSource;
    using Kiv::AudioManager;
    using M = AudioManager;
    lua::Class<AudioManager>("Kiv.AudioManager")
        .Base<engine::Component>()
        .Static("GetInstance", [] { return AudioManager::GetInstance(); })
        .StaticProperty("soundVolumeFactor", [] { return AudioManager::soundVolumeFactor; },
                        [](float f) { AudioManager::soundVolumeFactor = f; })
        .Field("forceMute", &AudioManager::forceMute)
        .Property("Music", [](const M& m) { return m.Music(); }, [](M& m, bool on) { m.SetMusic(on); })
        .Property("MusicVolume", [](const M& m) { return m.MusicVolume(); }, [](M& m, float v) { m.SetMusicVolume(v); })
        .Property("Sound", [](const M& m) { return m.Sound(); }, [](M& m, bool on) { m.SetSound(on); })
        .Property("SoundVolume", [](const M& m) { return m.SoundVolume(); }, [](M& m, float v) { m.SetSoundVolume(v); })
        .Property("Mute", [](const M& m) { return m.Mute(); }, [](M& m, bool on) { m.SetMute(on); })
        .Method("Play", [](M& m, const std::string& name, float volume) { m.Play(name, volume); })
        .Method("Play", [](M& m, const std::string& name, int count, float volume) { m.Play(name, count, volume); })
        .Method("Play", [](M& m, const std::string& name, int count, AudioSource* source, float volume) {
            m.Play(name, count, source, volume);
        })
        .Method("PlayInSlot", [](M& m, const std::string& name, bool isLoop, float volume) {
            return m.PlayInSlot(name, isLoop, volume);
        })
        .Method("PlayOneShot", [](M& m, const std::string& name, float volume) { m.PlayOneShot(name, volume); })
        .Method("PlayOneShotByUrl", [](M& m, const std::string& url, float volume) { m.PlayOneShotByUrl(url, volume); })
        .Method("PlayBackground", [](M& m, const std::string& name, float volume, float fadeLength) {
            m.PlayBackground(name, volume, fadeLength);
        })
        .Method("PauseAll", [](M& m) { m.PauseAll(); })
        .Method("PauseAllSlot", [](M& m) { m.PauseAllSlot(); })
        .Method("PauseBackground", [](M& m) { m.PauseBackground(); })
        .Method("ResumeAll", [](M& m) { m.ResumeAll(); })
        .Method("ResumeAllSlot", [](M& m) { m.ResumeAllSlot(); })
        .Method("ResumeBackground", [](M& m) { m.ResumeBackground(); })
        .Method("ModifyBackgroundVolume", [](M& m, float v) { m.ModifyBackgroundVolume(v); })
        .Method("RestoreBackgroundVolume", [](M& m) { m.RestoreBackgroundVolume(); })
        .Method("StopSoundEffect", [](M& m) { m.StopSoundEffect(); })
        .Method("StopBySlot", [](M& m, double slot) {
            // Any number: out-of-range and fractional slots name no slot.
            if (slot >= 0 && slot < m.slotCount() && slot == static_cast<int>(slot)) m.StopBySlot(static_cast<int>(slot));
        })
        .Method("StopAllSlot", [](M& m) { m.StopAllSlot(); })
        .Method("StopAll", [](M& m) { m.StopAll(); })
        .Method("StopBackground", [](M& m) { m.StopBackground(); })
        .Method("StopBackground", [](M& m, double fadeLength) { m.StopBackground(static_cast<float>(fadeLength)); })
        // A fade length that is not a number stops at once.
        .Method("StopBackground", [](M& m, const std::string&) { m.StopBackground(); })
        .Method("StopBackground", [](M& m, bool) { m.StopBackground(); })
        .Method("MuteSound", [](M& m, engine::SceneObject* obj) { m.MuteSound(obj); })
        .Method("GetSlotAudioLength", [](const M& m, double slot) {
            if (!(slot >= 0 && slot < m.slotCount()) || slot != static_cast<int>(slot)) return -1.0f;
            return m.GetSlotAudioLength(static_cast<int>(slot));
        })
        .Method("RandomAudioClip", [](M& m, const std::string& name, int count) { return m.RandomAudioClip(name, count); })
        .Property("slotCount", [](const M& m) { return m.slotCount(); })
        .Property("backgroundSource", [](const M& m) { return m.backgroundSource(); })
        .Property("effectSource", [](const M& m) { return m.effectSource(); })
        .Method("GetSlotSource", [](const M& m, int slot) { return m.slotSource(slot); });
}

}  // namespace ardel
