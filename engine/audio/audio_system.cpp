#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/base/log.h"
#include "engine/scene/engine.h"

namespace ardel::engine {

namespace {
// Frames mixed at a time: a long frame (a stall) is rendered in pieces.
constexpr std::size_t kBlockFrames = 1024;

template <class T>
void Prune(std::vector<Handle<T>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Handle<T>& h) { return !h; }), list.end());
}
}  // namespace

AudioSystem::AudioSystem(Engine& engine) : m_engine(engine) {
    m_hook = engine.AddFrameHook(FramePhase::Input, [this] { RenderFrame(); });
}

AudioSystem::~AudioSystem() { (void)CloseOutputs(); }

AudioSystem& AudioSystem::Of(Engine& engine) { return engine.Service<AudioSystem>(); }

void AudioSystem::SetVolume(float volume) { m_volume = volume > 0 ? (volume < 1 ? volume : 1.0f) : 0.0f; }

void AudioSystem::AddOutput(std::unique_ptr<AudioOutput> output) {
    if (output) m_outputs.push_back(std::move(output));
}

bool AudioSystem::CloseOutputs() {
    auto outputs = std::move(m_outputs);
    m_outputs.clear();
    bool ok = true;
    for (auto& o : outputs) {
        try {
            o->Close();
        } catch (const std::exception& e) {
            Log::Error(std::string("audio output: ") + e.what());
            ok = false;
        }
    }
    return ok;
}

void AudioSystem::Add(AudioSource& source) { m_sources.emplace_back(&source); }
void AudioSystem::Remove(AudioSource& source) {
    std::erase_if(m_sources, [&](const Handle<AudioSource>& h) { return !h || h.get() == &source; });
}
void AudioSystem::Add(AudioListener& listener) { m_listeners.emplace_back(&listener); }
void AudioSystem::Remove(AudioListener& listener) {
    std::erase_if(m_listeners, [&](const Handle<AudioListener>& h) { return !h || h.get() == &listener; });
}

bool AudioSystem::hasListener() const {
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [](const Handle<AudioListener>& h) { return h && h->isActiveAndEnabled(); });
}

void AudioSystem::Mix(float* out, std::size_t frames) {
    if (out) std::fill(out, out + frames * kChannels, 0.0f);
    Prune(m_sources);
    // Without a listener the sources still advance; nothing is heard.
    const bool heard = hasListener();
    if (!heard && !m_warnedNoListener) {
        for (const auto& s : m_sources) {
            if (s && s->isActiveAndEnabled() && s->isPlaying()) {
                Log::Warning("There is no audio listener in the scene: audio sources play unheard");
                m_warnedNoListener = true;
                break;
            }
        }
    }
    const float gain = heard ? m_volume : 0.0f;
    // By index: a source's mixing never adds or removes sources.
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        AudioSource* s = m_sources[i].get();
        if (s && s->isActiveAndEnabled()) s->MixInto(out, frames, gain);
    }
    // Every output gets finite samples within -1..1, whatever the sources
    // held: a sum past full scale clips, and NaN (inf - inf, say) is silence.
    // Without an output (out is null) the sources only advanced.
    if (!out) return;
    for (float* v = out; v != out + frames * kChannels; ++v) {
        *v = *v >= -1.0f ? (*v <= 1.0f ? *v : 1.0f) : (*v < -1.0f ? -1.0f : 0.0f);
    }
}

void AudioSystem::RenderFrame() {
    const auto target = static_cast<std::int64_t>(std::llround(m_engine.time().unscaledTime * kSampleRate));
    std::int64_t left = target - m_rendered;
    if (left <= 0) return;
    // Nothing listens without an output: the sources only advance.
    if (m_outputs.empty()) {
        Mix(nullptr, static_cast<std::size_t>(left));
        m_rendered += left;
        return;
    }
    m_block.resize(kBlockFrames * kChannels);
    while (left > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, kBlockFrames));
        Mix(m_block.data(), n);
        for (auto& o : m_outputs) o->Write(m_block.data(), n);
        left -= static_cast<std::int64_t>(n);
        m_rendered += static_cast<std::int64_t>(n);
    }
}

std::shared_ptr<AudioClip> AudioClipFromBytes(std::string name, std::string_view bytes, std::string* whyNot) {
    try {
        return DecodeAudio(std::move(name), bytes, "the bytes");
    } catch (const AssetError& e) {
        if (whyNot) *whyNot = e.what();
        return nullptr;
    }
}

}  // namespace ardel::engine
