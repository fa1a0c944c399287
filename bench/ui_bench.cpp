// The UI rebuild step with one graphic of N marked dirty. Clean graphics
// must cost nothing there, so the figure for 10,000 graphics is held
// against the one for 100 (the baseline), and the ratio printed.
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "engine/engine_classes.h"
#include "engine/scene/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

namespace {

using namespace ardel::engine;

struct Quad : Graphic {};

void BM_UiFrameOneDirty(benchmark::State& state) {
    Engine engine(std::make_unique<FixedClock>(0.02));
    RegisterEngineClasses();
    SceneObject* root = engine.CreateObject("canvas");
    root->AddComponent<Canvas>();
    std::vector<Quad*> quads;
    const auto n = static_cast<int>(state.range(0));
    // Nested ten deep in places, as real panels are.
    SceneObject* panel = root;
    for (int i = 0; i < n; ++i) {
        if (i % 100 == 0) panel = engine.CreateObject("panel" + std::to_string(i), root);
        auto* q = engine.CreateObject("q" + std::to_string(i), panel)->AddComponent<Quad>();
        q->rectNode()->SetAnchoredPosition({static_cast<float>(i % 97), static_cast<float>(i % 89)});
        quads.push_back(q);
    }
    auto& ui = UiSystem::Of(engine);
    ui.Rebuild();
    Quad* dirty = quads[static_cast<std::size_t>(n / 2)];
    float shade = 0;
    for (auto _ : state) {
        shade = shade > 0.5f ? 0.0f : 1.0f;
        dirty->SetColor({shade, 0, 0, 1});
        ui.Rebuild();
        benchmark::DoNotOptimize(dirty->mesh().vertices.data());
    }
    if (ui.lastRebuildCount() != 1) state.SkipWithError("the rebuild did not rebuild exactly the dirty graphic");
}
BENCHMARK(BM_UiFrameOneDirty)->Arg(100)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        const auto* big = r.Find("BM_UiFrameOneDirty/10000");
        const auto* small = r.Find("BM_UiFrameOneDirty/100");
        if (big && small && small->time > 0) {
            std::printf("ratio BM_UiFrameOneDirty/10000 : BM_UiFrameOneDirty/100 = %.3f (limit 1.2)\n",
                        big->time / small->time);
        }
    });
}
