// The mixer fed decoded clips: the first byte picks the variant, looping
// and the clip's rate; the rest is a WAV or OGG file (variant 0) or
// raw float samples, NaN and infinities included (variant 1). Whatever the
// clip holds, every output sample must be finite and within -1..1.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "fuzz/fuzz_support.h"

using namespace ardel;


extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = fuzz::View(data, size);
    const unsigned char selector = fuzz::TakeSelector(bytes);
    std::shared_ptr<engine::AudioClip> clip;
    if (selector & 1) {
        std::vector<float> samples(bytes.size() / sizeof(float));
        if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        if (samples.size() % 2) samples.pop_back();
        clip = std::make_shared<engine::AudioClip>("raw", 2, 8000 << (selector >> 6), std::move(samples));
    } else {
        try {
            clip = engine::DecodeAudio("clip", bytes, "fuzz");
        } catch (const engine::AssetError&) {
            return 0;
        }
    }
    engine::Engine eng{std::make_unique<engine::FixedClock>(0.02)};
    engine::SceneObject* obj = eng.CreateObject("ears");
    obj->AddComponent<engine::AudioListener>();
    auto* a = obj->AddComponent<engine::AudioSource>();
    auto* b = obj->AddComponent<engine::AudioSource>();
    a->SetClip(clip);
    a->loop = (selector & 2) != 0;
    a->Play();
    b->SetClip(clip);
    b->Play();
    b->PlayOneShot(clip, 1.0f);  // three voices: sums past full scale must clip
    std::vector<float> out(4800 * engine::AudioSystem::kChannels);
    for (int block = 0; block < 3; ++block) {
        engine::AudioSystem::Of(eng).Mix(out.data(), 4800);
        for (float v : out) {
            if (!(v >= -1.0f && v <= 1.0f)) __builtin_trap();
        }
    }
    return 0;
}
