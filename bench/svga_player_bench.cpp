// One frame of an SVGA movie on the player: DrawFrame over N layers, each
// taking its frame record, computing the layer matrix at its world position
// and setting the material's "_Matrix32" and the image's colour. No layout
// and no rasterizing: what the frame task costs per frame.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "engine/assets/image_codec.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_node.h"
#include "media/svga/svga_player.h"
#include "script/register.h"
#include "tests/media/svga_movie.h"

namespace {

using namespace ardel;
using namespace ardel::engine;

constexpr int kFrames = 100;

std::string MovieOf(int layers) {
    auto movie = svgatest::Movie(750, 1334, kFrames);
    for (int i = 0; i < 20; ++i) {
        (*movie.mutable_images())["img" + std::to_string(i)] =
            svgatest::SolidPng(16, 16, static_cast<std::uint8_t>(i * 10), 100, 200);
    }
    for (int l = 0; l < layers; ++l) {
        auto& sprite = svgatest::AddSprite(movie, "img" + std::to_string(l % 20));
        for (int f = 0; f < kFrames; ++f) {
            const float s = 1.0f + 0.01f * static_cast<float>(f);
            svgatest::AddFrame(sprite, {0.5f + 0.005f * static_cast<float>(f),
                                        std::array<float, 6>{s, 0.1f, -0.1f, s, 3.0f * static_cast<float>(l), 2.0f * static_cast<float>(f)}});
        }
    }
    return svgatest::Pack(movie);
}

void BM_SvgaDrawFrame(benchmark::State& state) {
    const int layers = static_cast<int>(state.range(0));
    Engine engine(std::make_unique<FixedClock>(0.04));
    engine.SetScreenSize(750, 1334);
    SceneObject* canvas = engine.CreateObject("canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* obj = engine.CreateObject("player", canvas);
    obj->AddComponent<RectNode>();
    auto* player = obj->AddComponent<svga::SvgaPlayer>();
    player->LoadSvgaFileData(MovieOf(layers));
    engine.Tick();
    int frame = 0;
    for (auto _ : state) {
        player->DrawFrame(frame);
        frame = (frame + 1) % kFrames;
    }
    state.SetItemsProcessed(state.iterations() * layers);
}

}  // namespace

BENCHMARK(BM_SvgaDrawFrame)->Arg(200)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.5);

int main(int argc, char** argv) {
    ardel::RegisterClasses();
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        if (const auto* f = r.Find("BM_SvgaDrawFrame")) {
            std::printf("BM_SvgaDrawFrame/200: %.1f ns per layer\n", f->time / 200);
        }
    });
}
