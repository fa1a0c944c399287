#pragma once
// The sprite scene's draw list, shared by the screen benchmark and the GL
// sprite benchmark so both time the same picture: 32x32 textured quads
// scattered over a 1280x720 screen, and the software renderer drawing it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/image.h"
#include "engine/render/software/software_renderer.h"

namespace ardel::bench {

inline constexpr int kScreenW = 1280, kScreenH = 720;

// A side x side RGBA texture with varied colours and alpha.
inline std::vector<std::uint8_t> Texels(int side) {
    std::vector<std::uint8_t> t(static_cast<std::size_t>(side) * side * 4);
    for (std::size_t i = 0; i < t.size(); i += 4) {
        t[i] = static_cast<std::uint8_t>(i * 7);
        t[i + 1] = static_cast<std::uint8_t>(i >> 6);
        t[i + 2] = static_cast<std::uint8_t>(i >> 11);
        t[i + 3] = static_cast<std::uint8_t>(128 + (i >> 4) % 128);
    }
    return t;
}

inline const std::vector<std::uint8_t>& SpriteTexels() {
    static const auto texels = Texels(32);
    return texels;
}

// `count` textured 32x32 quads at fixed pseudo-random places.
inline engine::render::DrawList SpriteList(int count) {
    using namespace engine;
    using namespace engine::render;
    DrawList list;
    list.Reset(kScreenW, kScreenH, {30, 30, 40, 255});
    DrawState state;
    state.texture = {SpriteTexels().data(), 32, 32, FilterMode::Bilinear, TextureWrapMode::Clamp, 1, 1};
    std::uint32_t s = 99;
    auto next = [&s] { return s = s * 1664525u + 1013904223u, s >> 8; };
    const Color32 white{255, 255, 255, 255};
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(next() % (kScreenW - 32)), y = static_cast<float>(next() % (kScreenH - 32));
        const RasterVertex q[4] = {{x, y + 32, 0, 0, white}, {x, y, 0, 1, white}, {x + 32, y, 1, 1, white},
                                   {x + 32, y + 32, 1, 0, white}};
        const std::uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
        list.AddTriangles(state, idx, list.AddVertices(q), 4);
    }
    return list;
}

// range(0) sprites drawn by the software renderer on range(1) threads (0: every core).
inline void DrawSpritesSoftware(benchmark::State& state) {
    const auto list = SpriteList(static_cast<int>(state.range(0)));
    engine::render::software::SoftwareRenderer renderer;
    renderer.SetThreads(static_cast<int>(state.range(1)));
    engine::render::Image frame(kScreenW, kScreenH);
    for (auto _ : state) {
        renderer.Draw(list, frame);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = renderer.threads();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace ardel::bench
