#include "core/audio_clip_source.h"

#include <utility>

namespace ardel::core {

namespace {
AudioClipSource& Source() {
    static AudioClipSource source;
    return source;
}
}  // namespace

void SetAudioClipSource(AudioClipSource source) { Source() = std::move(source); }

std::shared_ptr<engine::AudioClip> LoadAudioClip(const std::string& name) {
    if (!Source()) return nullptr;
    AudioClipSource source = Source();
    return source(name);
}

}  // namespace ardel::core
