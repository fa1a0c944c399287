// The mixer against a plain loop: BM_MixSources/32 mixes 32 playing sources
// (48 kHz stereo clips, looping) into one 1024-frame block through the
// engine's AudioSystem; BM_PlainMixLoop/32 sums 32 buffers of one block with
// a gain each into an output, the least any mixer must do.
#include <memory>
#include <vector>

#include "bench/bench_report.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/scene/engine.h"

namespace {

using ardel::engine::AudioClip;
using ardel::engine::AudioListener;
using ardel::engine::AudioSource;
using ardel::engine::AudioSystem;
using ardel::engine::Engine;
using ardel::engine::FixedClock;

constexpr std::size_t kBlock = 1024;

std::vector<float> Signal(std::size_t frames, int seed) {
    std::vector<float> v(frames * 2);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>((i * 7 + static_cast<std::size_t>(seed) * 13) % 200) / 400.0f - 0.25f;
    return v;
}

void BM_MixSources(benchmark::State& state) {
    Engine engine(std::make_unique<FixedClock>(0.02));
    auto* obj = engine.CreateObject("mix");
    obj->AddComponent<AudioListener>();
    const int n = static_cast<int>(state.range(0));
    for (int s = 0; s < n; ++s) {
        auto* src = obj->AddComponent<AudioSource>();
        // One block long and looping: the same samples each block, as the baseline reads.
        src->SetClip(std::make_shared<AudioClip>("c", 2, 48000, Signal(kBlock, s)));
        src->loop = true;
        src->SetVolume(0.5f + 0.01f * static_cast<float>(s));
        src->Play();
    }
    std::vector<float> out(kBlock * 2);
    auto& mixer = AudioSystem::Of(engine);
    for (auto _ : state) {
        mixer.Mix(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n * static_cast<std::int64_t>(kBlock));
}
BENCHMARK(BM_MixSources)->Arg(32);

// BM_MixSources' 32 sources and block with no output to hear them: what the
// frame's audio step does then (the sources advance, nothing is mixed).
void BM_AudioFrameWithoutSink(benchmark::State& state) {
    Engine engine(std::make_unique<FixedClock>(0.02));
    auto* obj = engine.CreateObject("mix");
    obj->AddComponent<AudioListener>();
    const int n = static_cast<int>(state.range(0));
    std::vector<AudioSource*> sources;
    for (int s = 0; s < n; ++s) {
        auto* src = obj->AddComponent<AudioSource>();
        src->SetClip(std::make_shared<AudioClip>("c", 2, 48000, Signal(kBlock, s)));
        src->loop = true;
        src->SetVolume(0.5f + 0.01f * static_cast<float>(s));
        src->Play();
        sources.push_back(src);
    }
    auto& mixer = AudioSystem::Of(engine);
    for (auto _ : state) {
        mixer.Mix(nullptr, kBlock);
        benchmark::DoNotOptimize(sources.front()->time());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n * static_cast<std::int64_t>(kBlock));
}
BENCHMARK(BM_AudioFrameWithoutSink)->Arg(32);

void BM_PlainMixLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::vector<float>> buffers;
    std::vector<float> gains;
    for (int s = 0; s < n; ++s) {
        buffers.push_back(Signal(kBlock, s));
        gains.push_back(0.5f + 0.01f * static_cast<float>(s));
    }
    std::vector<float> out(kBlock * 2);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int s = 0; s < n; ++s) {
            const float* b = buffers[static_cast<std::size_t>(s)].data();
            const float g = gains[static_cast<std::size_t>(s)];
            for (std::size_t k = 0; k < kBlock * 2; ++k) out[k] += b[k] * g;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n * static_cast<std::int64_t>(kBlock));
}
BENCHMARK(BM_PlainMixLoop)->Arg(32);

}  // namespace

int main(int argc, char** argv) {
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        const auto* mix = r.Find("BM_MixSources/32");
        const auto* idle = r.Find("BM_AudioFrameWithoutSink/32");
        if (mix && idle) {
            std::printf("ratio BM_AudioFrameWithoutSink/32 : BM_MixSources/32 = %.4f (limit 0.05)\n",
                        idle->time / mix->time);
        }
        const auto* plain = r.Find("BM_PlainMixLoop/32");
        if (!mix || !plain) return;
        std::printf("mixing 32 sources, one 1024-frame block: mixer %.1f us, plain loop %.1f us; ratio mixer/plain: %.2f (limit 1.3)\n",
                    mix->time / 1000, plain->time / 1000, mix->time / plain->time);
    });
}
