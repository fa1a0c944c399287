/*
 * Plays music and sound effects by name or URL through AudioSource components on one scene object.
 * Awake adds an effect source and a looping music source, and slot sources are added when a sound
 * finds no free one. Play, PlayInSlot and PlayBackground go through DoPlay, which loads the clip
 * and then plays it once, cross-fades to it or starts it directly. PlayOneShot and
 * PlayOneShotByUrl start frame tasks that free their slot afterwards. A slot is free while its
 * source has no clip, so stopping a slot also clears the clip. Sources are kept as handles and
 * checked for null at use.
 */
#include "media/audio/audio_manager.h"

#include <cmath>
#include <fmt/format.h>
#include <stdexcept>

#include "core/audio_clip_source.h"
#include "core/click_sound.h"
#include "core/common.h"
#include "core/kiv_log.h"
#include "engine/audio/audio_system.h"
#include "engine/base/log.h"
#include "engine/net/web_loader.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"

namespace ardel::Kiv {

using engine::AudioSource;
using engine::FrameTask;
using engine::Handle;

float AudioManager::soundVolumeFactor = 0.6f;
Handle<AudioManager> AudioManager::m_instance;

namespace {

// Fade-in and fading stop share this task name, so starting either one first ends the other.
constexpr const char* kCrossFade = "CrossFadeSound";

// Floats as the log lines show them: the shortest text that reads back as the same float.
std::string Num(float v) { return fmt::format("{}", v); }

void Info(std::string_view format, std::vector<LogArg> args) { engine::Log::Info(Log::Format(format, args)); }

}  // namespace

// The node is asked for on each call and m_instance is only refreshed, not consulted. The result
// is null when the component there is not an AudioManager.
AudioManager* AudioManager::GetInstance() {
    auto* comp = dynamic_cast<AudioManager*>(Common::AddArdelNode("AudioManager", "Kiv.AudioManager"));
    m_instance = Handle<AudioManager>(comp);
    return comp;
}

AudioSource* AudioManager::AddSource() {
    return dynamic_cast<AudioSource*>(sceneObject()->AddComponent("AudioSource"));
}

void AudioManager::Awake() {
    // At creation rather than at the first frame, so a GetInstance followed
    // by a Play in the same frame has its sources.
    engine::AudioListener::SetVolume(forceMute ? 0.0f : 1.0f);
    AudioSource* effect = AddSource();
    effect->loop = false;
    m_effectAS = Handle<AudioSource>(effect);
    AudioSource* bg = AddSource();
    bg->loop = true;
    m_bgAS = Handle<AudioSource>(bg);
    m_slotAS.clear();
    sceneObject()->AddComponent("AudioListener");
}

void AudioManager::OnDestroy() {
    // A handle that already points at another live manager is left alone.
    if (m_instance.get() == this || !m_instance) m_instance = nullptr;
}

// ---- switches and volumes

void AudioManager::SetMusic(bool on) {
    m_enableMusic = on;
    // The switch only sets the source's mute flag. Music requested while it is off is still loaded
    // and started, and is heard once the flag is cleared.
    if (auto* bg = m_bgAS.get()) bg->mute = !on;
}

void AudioManager::SetMusicVolume(float volume) {
    m_musicVolume = volume;
    if (auto* bg = m_bgAS.get()) bg->SetVolume(m_bgVolume * volume);
}

bool AudioManager::Mute() const { return engine::AudioListener::volume() == 0.0f; }

// forceMute wins over the argument: SetMute(false) with forceMute set still gives 0. The field is
// read only here and in Awake, so changing it takes effect at the next SetMute.
void AudioManager::SetMute(bool mute) { engine::AudioListener::SetVolume(mute || forceMute ? 0.0f : 1.0f); }

// ---- starts

void AudioManager::DoPlay(const std::string& name, AudioSource* source, bool isOneShot, float volume,
                          float fadeLength) {
    // Logged before the checks below, so a start that comes to nothing still leaves its inputs in
    // the log. A null source shows as an empty text.
    Info("AudioManager name:{0} source.mute:{1} m_musicVolume:{2} m_bgVolume:{3} m_soundVolume:{4} Mute{5}",
         {name, source ? LogArg(source->mute) : LogArg(std::string()), Num(m_musicVolume), Num(m_bgVolume),
          Num(m_soundVolume), Mute()});
    std::shared_ptr<engine::AudioClip> clip;
    if (name.empty()) {
        engine::Log::Info("AudioManager DoPlay name is null");
    } else {
        clip = core::LoadAudioClip(name);
    }
    if (!clip) {
        engine::Log::Info("AudioManager DoPlay  clip  is null nam = " + name);
    } else {
        engine::Log::Info("AudioManager DoPlay  clip  is  clip.name = " + clip->name());
    }
    // Without a clip or a source nothing changes: whatever the source was playing goes on, and a
    // slot taken for this sound stays free.
    if (!clip || !source) return;
    Info("AudioManager isOneShot:{0}  fadeLength:{1} m_isPaused:{2}", {isOneShot, Num(fadeLength), m_isPaused});
    if (isOneShot) {
        // One-shots neither look at m_isPaused nor set the source's clip, so several can share the
        // effect source.
        source->PlayOneShot(clip, volume);
        return;
    }
    if (fadeLength > 0) {
        // Clips are compared by name. Asking for the one already set returns before any fade
        // starts, so repeating the same PlayBackground call does not restart the track.
        if (source->clip() && source->clip()->name() == clip->name()) return;
        // Two fades at once would both write the volume of the same source every frame.
        StopTask(kCrossFade);
        StartTask(CrossFadeSound({Handle<AudioSource>(source), clip, volume, fadeLength}), kCrossFade);
        return;
    }
    source->SetClip(clip);
    source->SetVolume(volume);
    // While paused the clip is set but not started; ResumeAll later calls Play on the music source
    // and on slots that hold a clip.
    if (!m_isPaused) {
        source->Play();
        Info("AudioManager source.Play: {0}", {m_isPaused});
    }
}

// Half the time fades the old clip out, half fades the new one in. With fadeLength 2, h is 1; from
// volume 0.8, after 0.25 s c is 0.75 and the volume 0.6. After the swap, a final volume of 0.4 is
// at 0.1 after another 0.25 s. Callers pass only a fadeLength above 0, so h is not 0 in the
// divisions.
FrameTask AudioManager::CrossFadeSound(CrossFadeSoundParam p) {
    const double h = static_cast<double>(p.fadeLength) * 0.5;
    AudioSource* s = p.source.get();
    if (!s) co_return;
    const double from = s->volume();
    for (double c = h; c > 0;) {
        c -= engine().time().deltaTime;
        s->SetVolume(static_cast<float>(from * c / h));
        co_await engine::wait::NextFrame{};
        // The source may have been destroyed during the wait, so the pointer is fetched again
        // after every frame.
        if (!(s = p.source.get())) co_return;
    }
    // The last frame can step past the end of the fade, so the exact value is set here and again
    // after the second loop.
    s->SetVolume(0);
    s->SetClip(p.clip);
    // m_isPaused is read at the moment of the swap, so a pause made during the fade-out also holds
    // back the new clip.
    if (!m_isPaused && p.clip) s->Play();
    for (double c = 0; c < h;) {
        c += engine().time().deltaTime;
        s->SetVolume(static_cast<float>(p.volume * c / h));
        co_await engine::wait::NextFrame{};
        if (!(s = p.source.get())) co_return;
    }
    s->SetVolume(p.volume);
}

void AudioManager::Play(const std::string& name, float volume) {
    if (!m_enableSound) return;
    // With m_soundVolume 0.5, volume 1 and the default factor 0.6 the sound plays at 0.3. Slot
    // sounds leave soundVolumeFactor out.
    DoPlay(name, m_effectAS.get(), true, m_soundVolume * volume * soundVolumeFactor, 0);
}

// The name is picked before the sound switch is checked, so an empty name with count 2 or more
// throws even when sound is off.
void AudioManager::Play(const std::string& name, int count, float volume) { Play(RandomAudioClip(name, count), volume); }

void AudioManager::Play(const std::string& name, int count, AudioSource* source, float volume) {
    DoPlay(RandomAudioClip(name, count), source, true, m_soundVolume * volume * soundVolumeFactor, 0);
}

// Returns the first live slot without a clip, or appends a new one. Entries are not removed when a
// sound ends, so a slot number keeps meaning the same source. A slot becomes busy only when a clip
// is set on it.
AudioSource* AudioManager::TakeFreeSlot() {
    for (auto& slot : m_slotAS) {
        if (auto* s = slot.get(); s && !s->clip()) return s;
    }
    AudioSource* s = AddSource();
    m_slotAS.emplace_back(s);
    return s;
}

AudioSource* AudioManager::PlayInSlot(const std::string& name, bool isLoop, float volume) {
    if (!m_enableSound) return nullptr;
    AudioSource* slot = TakeFreeSlot();
    slot->loop = isLoop;
    DoPlay(name, slot, false, m_soundVolume * volume, 0);
    // Returned even when the clip could not be loaded. No task frees this slot; StopBySlot or
    // StopAllSlot does.
    return slot;
}

// Plays `clip` once in the slot, which is busy until the clip has played
// (a frame when there is no clip), then frees it.
FrameTask AudioManager::SlotOneShot(std::shared_ptr<engine::AudioClip> clip, Handle<AudioSource> slot, float volume) {
    double d = 0;
    if (auto* s = slot.get(); s && clip) {
        // PlayOneShot alone would leave the source without a clip; setting it marks the slot busy
        // and gives GetSlotAudioLength its length.
        s->SetClip(clip);
        s->PlayOneShot(clip, volume);
        d = clip->length();
    }
    if (d > 0) {
        co_await engine::wait::Seconds{d};
    } else {
        co_await engine::wait::NextFrame{};
    }
    if (auto* s = slot.get()) {
        s->Stop();
        s->SetClip(nullptr);
    }
}

FrameTask AudioManager::OneShotTask(std::string name, Handle<AudioSource> slot, float volume) {
    // A named task, not a temporary: GCC 12 destroys a co_await's temporaries twice.
    FrameTask play = SlotOneShot(core::LoadAudioClip(name), std::move(slot), volume);
    co_await std::move(play);
}

void AudioManager::PlayOneShot(const std::string& name, float volume) {
    if (!m_enableSound) return;
    // Slot and volume are fixed at the call, so a later SetSoundVolume does not change this sound.
    StartTask(OneShotTask(name, Handle<AudioSource>(TakeFreeSlot()), m_soundVolume * volume));
}

FrameTask AudioManager::UrlOneShotTask(std::shared_ptr<engine::WebLoad> load, Handle<AudioSource> slot, float volume) {
    if (!load->isDone()) co_await load->wait();
    // A failed download leaves the slot as it was; no clip was set, so there is nothing to free.
    if (!load->ok()) {
        engine::Log::Info(load->error());
        co_return;
    }
    std::string why;
    auto clip = engine::AudioClipFromBytes(load->url(), load->bytes(), &why);
    if (!clip) engine::Log::Warning("AudioManager " + load->url() + ": " + why);
    FrameTask play = SlotOneShot(std::move(clip), std::move(slot), volume);
    co_await std::move(play);
}

void AudioManager::PlayOneShotByUrl(const std::string& url, float volume) {
    if (!m_enableSound) return;
    auto load = std::make_shared<engine::WebLoad>(url);  // a URL that is not http(s) fails here, to the caller
    StartTask(UrlOneShotTask(std::move(load), Handle<AudioSource>(TakeFreeSlot()), m_soundVolume * volume));
}

void AudioManager::PlayBackground(const std::string& name, float volume, float fadeLength) {
    // Stored without the music volume, so that SetMusicVolume and RestoreBackgroundVolume can work
    // out the product again.
    m_bgVolume = volume;
    DoPlay(name, m_bgAS.get(), false, m_musicVolume * volume, fadeLength);
}

// ---- pause, resume, stop

void AudioManager::PauseAll() {
    // The flag holds back later direct starts and fades; PauseBackground and PauseAllSlot on their
    // own do not set it. The effect source is not paused.
    m_isPaused = true;
    PauseBackground();
    PauseAllSlot();
}

void AudioManager::PauseAllSlot() {
    for (auto& slot : m_slotAS) {
        if (auto* s = slot.get()) s->Pause();
    }
}

void AudioManager::PauseBackground() {
    if (auto* bg = m_bgAS.get()) bg->Pause();
}

void AudioManager::ResumeAll() {
    m_isPaused = false;
    ResumeBackground();
    ResumeAllSlot();
}

void AudioManager::ResumeAllSlot() {
    for (auto& slot : m_slotAS) {
        // Free slots have nothing to play, and slots already playing are left as they are.
        if (auto* s = slot.get(); s && s->clip() && !s->isPlaying()) s->Play();
    }
}

void AudioManager::ResumeBackground() {
    if (auto* bg = m_bgAS.get()) bg->Play();
}

void AudioManager::ModifyBackgroundVolume(float volume) {
    // m_bgVolume is not touched. With music volume 0.5 and m_bgVolume 0.8, a call with 0.2 sets
    // 0.1, and RestoreBackgroundVolume brings back 0.4.
    if (auto* bg = m_bgAS.get()) bg->SetVolume(m_musicVolume * volume);
}

void AudioManager::RestoreBackgroundVolume() {
    if (auto* bg = m_bgAS.get()) bg->SetVolume(m_musicVolume * m_bgVolume);
}

void AudioManager::StopSoundEffect() {
    if (auto* fx = m_effectAS.get()) fx->Stop();
}

void AudioManager::StopBySlot(int slot) {
    if (slot < 0 || slot >= slotCount()) return;
    if (auto* s = m_slotAS[static_cast<std::size_t>(slot)].get()) {
        s->Stop();
        s->SetClip(nullptr);
    }
}

void AudioManager::StopAllSlot() {
    for (int i = 0; i < slotCount(); ++i) StopBySlot(i);
}

// Covers the music and the slots; sounds on the effect source are stopped by StopSoundEffect.
void AudioManager::StopAll() {
    StopBackground();
    StopAllSlot();
}

void AudioManager::StopBackground() {
    if (auto* bg = m_bgAS.get()) {
        bg->Stop();
        bg->SetClip(nullptr);
    }
}

void AudioManager::StopBackground(float fadeLength) {
    if (!(fadeLength > 0)) {  // NaN too
        StopBackground();
        return;
    }
    StopTask(kCrossFade);
    // With no clip, the first half fades to 0 and clears the source's clip, and the second half
    // stays at 0. For fadeLength 2 the music is silent after 1 s.
    StartTask(CrossFadeSound({m_bgAS, nullptr, 0, fadeLength}), kCrossFade);
}

// Mutes the sources on the object itself, then those GetComponentsInChildren finds under each
// child. The mute flag stays set; nothing here clears it.
void AudioManager::MuteSound(engine::SceneObject* obj) {
    if (!obj || obj->destroyed()) return;
    for (auto* c : obj->components()) {
        if (auto* s = dynamic_cast<AudioSource*>(c)) s->mute = true;
    }
    for (auto* child : obj->children()) {
        for (auto* s : child->GetComponentsInChildren<AudioSource>(false)) s->mute = true;
    }
}

// Gives -1 for a number outside the list, 0 for a slot that is free or whose source is gone,
// otherwise the clip's length.
float AudioManager::GetSlotAudioLength(int slot) const {
    if (slot < 0 || slot >= slotCount()) return -1;
    auto* s = m_slotAS[static_cast<std::size_t>(slot)].get();
    if (!s || !s->clip()) return 0;
    return s->clip()->length();
}

AudioSource* AudioManager::slotSource(int slot) const {
    if (slot < 0 || slot >= slotCount()) return nullptr;
    return m_slotAS[static_cast<std::size_t>(slot)].get();
}

std::string AudioManager::RandomAudioClip(const std::string& name, int count) {
    if (count < 2) return name;
    if (name.empty()) throw std::invalid_argument("RandomAudioClip: the name is empty, so it has no last character to replace");
    std::uniform_int_distribution<int> pick(1, count);
    // Only one character is replaced: "Sound/hit1" with count 3 gives "Sound/hit1" to
    // "Sound/hit3", both ends included.
    return Log::Format("{0}{1}", {name.substr(0, name.size() - 1), static_cast<std::int64_t>(pick(m_random))});
}

void RegisterAudioManagerClasses() {
    engine::ComponentRegistry::Instance().Register<AudioManager>("Kiv.AudioManager").Field("forceMute", &AudioManager::forceMute);
    // UI listeners' click sounds are one-shots of the manager.
    core::SetClickSoundPlayer([](const std::string& name, float volume) {
        // A click sound that fails ends as a warning, so the exception does not reach the UI
        // listener that asked for it.
        try {
            AudioManager::GetInstance()->PlayOneShot(name, volume);
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("click sound '") + name + "': " + e.what());
        }
    });
}

}  // namespace ardel::Kiv
