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

// Script names are the strings given here, so renaming a C++ member leaves scripts working, while
// changing a string breaks them. Play and StopBackground are registered several times under one
// name, with different parameter lists. Slot numbers arrive as double and are checked before they
// become int, so an odd value from a script gives "no slot" instead of a wrong one.
void RegisterAudioManagerBindings() {
    using engine::AudioSource;
    using Kiv::AudioManager;
    using M = AudioManager;
    // One chain of calls, where Params names the parameters of the Method just before it and so
    // has to stay next to it. Members with a single signature are bound by pointer; the overloaded
    // Play and StopBackground need a lambda each, because their bare member pointer would be
    // ambiguous. Properties without a setter, such as slotCount, are read-only.
    lua::Class<AudioManager>("Kiv.AudioManager")
        .Base<engine::Component>()
        .Static("GetInstance", [] { return AudioManager::GetInstance(); })
        .StaticProperty("soundVolumeFactor", [] { return AudioManager::soundVolumeFactor; },
                        [](float f) { AudioManager::soundVolumeFactor = f; })
        .Field("forceMute", &AudioManager::forceMute)
        .Property("Music", &M::Music, &M::SetMusic)
        .Property("MusicVolume", &M::MusicVolume, &M::SetMusicVolume)
        .Property("Sound", &M::Sound, &M::SetSound)
        .Property("SoundVolume", &M::SoundVolume, &M::SetSoundVolume)
        .Property("Mute", &M::Mute, &M::SetMute)
        .Method("Play", [](M& m, const std::string& name, float volume) { m.Play(name, volume); })
        .Params("name, volume")
        .Method("Play", [](M& m, const std::string& name, int count, float volume) { m.Play(name, count, volume); })
        .Params("name, count, volume")
        .Method("Play", [](M& m, const std::string& name, int count, AudioSource* source, float volume) {
            // A null source ends in DoPlay, which writes its log lines and plays nothing.
            m.Play(name, count, source, volume);
        })
        .Params("name, count, source, volume")
        .Method<&M::PlayInSlot>("PlayInSlot")
        .Params("name, isLoop, volume")
        .Method<&M::PlayOneShot>("PlayOneShot")
        .Params("name, volume")
        .Method<&M::PlayOneShotByUrl>("PlayOneShotByUrl")
        .Params("url, volume")
        .Method<&M::PlayBackground>("PlayBackground")
        .Params("name, volume, fadeLength")
        .Method<&M::PauseAll>("PauseAll")
        .Method<&M::PauseAllSlot>("PauseAllSlot")
        .Method<&M::PauseBackground>("PauseBackground")
        .Method<&M::ResumeAll>("ResumeAll")
        .Method<&M::ResumeAllSlot>("ResumeAllSlot")
        .Method<&M::ResumeBackground>("ResumeBackground")
        .Method<&M::ModifyBackgroundVolume>("ModifyBackgroundVolume")
        .Params("volume")
        .Method<&M::RestoreBackgroundVolume>("RestoreBackgroundVolume")
        .Method<&M::StopSoundEffect>("StopSoundEffect")
        .Method("StopBySlot", [](M& m, double slot) {
            // Any number: out-of-range and fractional slots name no slot.
            if (slot >= 0 && slot < m.slotCount() && slot == static_cast<int>(slot)) m.StopBySlot(static_cast<int>(slot));
        })
        .Params("slot")
        .Method<&M::StopAllSlot>("StopAllSlot")
        .Method<&M::StopAll>("StopAll")
        .Method("StopBackground", [](M& m) { m.StopBackground(); })
        .Method("StopBackground", [](M& m, double fadeLength) { m.StopBackground(static_cast<float>(fadeLength)); })
        .Params("fadeLength")
        // A fade length that is not a number stops at once.
        .Method("StopBackground", [](M& m, const std::string&) { m.StopBackground(); })
        .Params("fadeLength")
        .Method("StopBackground", [](M& m, bool) { m.StopBackground(); })
        .Params("fadeLength")
        .Method<&M::MuteSound>("MuteSound")
        .Params("obj")
        .Method("GetSlotAudioLength", [](const M& m, double slot) {
            // The range test comes before the cast, because casting a double that does not fit an
            // int is undefined. Being negated, it also catches NaN. With 3 slots, 2 passes, while
            // 3, -1 and 1.5 give -1.
            if (!(slot >= 0 && slot < m.slotCount()) || slot != static_cast<int>(slot)) return -1.0f;
            // The number is whole and in range here, so the cast is exact. A free slot gives 0,
            // which scripts can tell from the -1 above.
            return m.GetSlotAudioLength(static_cast<int>(slot));
        })
        .Params("slot")
        .Method<&M::RandomAudioClip>("RandomAudioClip")
        .Params("name, count")
        .Property("slotCount", &M::slotCount)
        .Property("backgroundSource", &M::backgroundSource)
        .Property("effectSource", &M::effectSource)
        .Method<&M::slotSource>("GetSlotSource")
        .Params("slot");
}

}  // namespace ardel
