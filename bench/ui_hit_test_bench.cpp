// RaycastAll at one point over N graphics on one canvas, against a plain
// loop over the same N world rects testing containment (the baseline).
// Prints the ratio; the bound is 1.5.
#include <benchmark/benchmark.h>

#include "bench/bench_report.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/engine_classes.h"
#include "engine/scene/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_node.h"

namespace {

using namespace ardel::engine;

// N graphics in a grid of 40 x 30 px cells over a 1280x720 screen, so the
// point falls on one or two of them.
struct Scene {
    explicit Scene(int n) : engine(std::make_unique<FixedClock>(1.0 / 60)) {
        RegisterEngineClasses();
        SceneObject* root = engine.CreateObject("canvas");
        root->AddComponent<Canvas>();
        for (int i = 0; i < n; ++i) {
            SceneObject* o = engine.CreateObject("g", root);
            auto* g = o->AddComponent<Graphic>();
            const float x = static_cast<float>((i % 32) * 40), y = static_cast<float>((i / 32 % 24) * 30);
            o->transform().asRectNode()->SetLayout({0, 0}, {0, 0}, {0, 0}, {x, y}, {40, 30});
            graphics.push_back(g);
        }
        engine.Tick();
    }
    Engine engine;
    std::vector<Graphic*> graphics;
};

const Vector2 kPoint{645, 371};

void BM_HitTest(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    EventSystem& events = EventSystem::Of(scene.engine);
    std::size_t hits = 0;
    for (auto _ : state) {
        auto results = events.RaycastAll(kPoint);
        hits += results.size();
        benchmark::DoNotOptimize(results.data());
    }
    if (hits == 0) state.SkipWithError("the point hit nothing");
}
BENCHMARK(BM_HitTest)->Arg(1000);

void BM_RectScan(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    std::vector<Rect> rects;
    for (Graphic* g : scene.graphics) rects.push_back(g->worldBounds());
    std::size_t hits = 0;
    for (auto _ : state) {
        std::size_t n = 0;
        for (const Rect& r : rects) n += r.Contains(kPoint) ? 1 : 0;
        hits += n;
        benchmark::DoNotOptimize(n);
    }
    if (hits == 0) state.SkipWithError("the point hit nothing");
}
BENCHMARK(BM_RectScan)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        const auto* hit = r.Find("BM_HitTest/1000");
        const auto* base = r.Find("BM_RectScan/1000");
        if (hit && base && base->time > 0) {
            std::printf("ratio BM_HitTest/1000 : BM_RectScan/1000 = %.3f (limit 1.5)\n", hit->time / base->time);
        }
    });
}
