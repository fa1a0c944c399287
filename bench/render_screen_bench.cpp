// The software renderer at 1280x720 against the memory it writes, in one run:
// span loops over the whole screen against memset and memcpy of the frame;
// redraws of an unchanged or barely changed demo frame against drawing it
// whole; 10,000 sprites on one thread and on all cores (and through GL where a
// context exists, see gl_sprites_bench); the snapshot's PNG encoding against
// libpng at its defaults. The ratios are printed at the end.
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_report.h"
#include "bench/sprite_scene.h"
#include "content/encrypt_key.h"
#include "engine/assets/image_codec.h"
#include "engine/base/application.h"
#include "engine/render/draw_list.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/software/rasterizer.h"
#include "engine/render/software/software_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"
#include "script/register.h"

namespace {

using namespace ardel::engine;
using namespace ardel::engine::render;

// Times full-screen fills, demo redraws, sprites and PNG encoding, all at one frame size so that
// the results can be divided by each other. The memset and memcpy loops give the price of touching
// the frame's bytes once. The demo benchmarks share a single engine and renderer from TheDemo, so
// a thread count or an added object outlives the benchmark that set it; each therefore sets its
// own thread count, and the one that adds a quad removes it. main finds results by full name,
// arguments included, and a renamed benchmark loses its ratio line without an error.
constexpr int kW = ardel::bench::kScreenW, kH = ardel::bench::kScreenH;
constexpr std::size_t kBytes = static_cast<std::size_t>(kW) * kH * 4;

void BM_MemsetScreen(benchmark::State& state) {
    // Filling the buffer here touches its pages before the clock starts, so page faults do not
    // count against the first iteration.
    std::vector<std::uint8_t> frame(kBytes, 1);
    for (auto _ : state) {
        std::memset(frame.data(), 0x7f, kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_MemsetScreen);

// Reads a frame and writes a frame. That makes it the yardstick for blended and textured fills,
// which also read a source or the destination, while memset only writes.
void BM_MemcpyScreen(benchmark::State& state) {
    std::vector<std::uint8_t> from(kBytes, 1), to(kBytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_MemcpyScreen);

// The corners lie exactly on the frame's edges, so the two triangles of kQuad cover the whole
// screen. v runs against y: y = h has v = 0 and y = 0 has v = 1.
std::vector<RasterVertex> ScreenQuad(Color32 c) {
    const float w = kW, h = kH;
    return {{0, h, 0, 0, c}, {0, 0, 0, 1, c}, {w, 0, 1, 1, c}, {w, h, 1, 0, c}};
}
const std::vector<std::uint32_t> kQuad = {0, 1, 2, 2, 3, 0};

// One quad over the whole frame. threads:1 is the span loop alone on this
// thread; threads:0 is the renderer drawing that frame as it draws any (the
// clear colour first, then the quad, in bands on every core).
void FillScreen(benchmark::State& state, Color32 colour, const TextureRef& texture) {
    render::Image frame(kW, kH, {10, 20, 30, 255});
    const auto quad = ScreenQuad(colour);
    // With one thread the rasterizer is called directly and nothing clears the frame between
    // iterations. A blended quad then lands on the previous result, which changes the colours but
    // not the number of pixels written.
    if (state.range(0) == 1) {
        Rasterizer raster(frame);
        raster.SetSampler(Sampler::Of(texture));
        for (auto _ : state) {
            raster.DrawTriangles(quad, kQuad);
            benchmark::DoNotOptimize(frame.data());
            benchmark::ClobberMemory();
        }
    } else {
        DrawList list;
        list.Reset(kW, kH, {10, 20, 30, 255});
        DrawState s;
        s.texture = texture;
        // AddVertices runs first, as an argument, and its result tells AddTriangles where the four
        // vertices are. The list is recorded once and replayed in each iteration, so recording is
        // not timed.
        list.AddTriangles(s, kQuad, list.AddVertices(quad), 4);
        software::SoftwareRenderer renderer;
        renderer.SetThreads(static_cast<int>(state.range(0)));
        for (auto _ : state) {
            renderer.Draw(list, frame);
            benchmark::DoNotOptimize(frame.data());
            benchmark::ClobberMemory();
        }
        // Takes the renderer's own number, because the argument 0 is a request for all cores and
        // not a count.
        state.counters["threads"] = renderer.threads();
    }
    // Counts the frame once per iteration even on the renderer path, where the clear and the quad
    // both write it.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
    state.SetLabel(Rasterizer::simd() ? Rasterizer::SimdTarget() : "scalar");
}

void BM_FillOpaqueScreen(benchmark::State& state) { FillScreen(state, {200, 100, 50, 255}, {}); }
// The argument name becomes part of the benchmark's name, as in BM_FillOpaqueScreen/threads:1, and
// main looks it up in that form.
BENCHMARK(BM_FillOpaqueScreen)->Arg(1)->Arg(0)->ArgName("threads");

// Alpha 128 makes the fill combine with the pixels already there; the opaque case can overwrite
// them.
void BM_FillBlendedScreen(benchmark::State& state) { FillScreen(state, {200, 100, 50, 128}, {}); }
BENCHMARK(BM_FillBlendedScreen)->Arg(1)->Arg(0)->ArgName("threads");

// A 256x256 texture stretched bilinearly over the frame.
void BM_FillTexturedScreen(benchmark::State& state) {
    // Static because the texture reference below holds a bare pointer into it, and so that the
    // texels are made once. Stretched over the frame, a texel covers 5 pixels across and about 2.8
    // down.
    static const auto texels = ardel::bench::Texels(256);
    FillScreen(state, {255, 255, 255, 255},
               {texels.data(), 256, 256, FilterMode::Bilinear, TextureWrapMode::Clamp, 1, 1});
}
BENCHMARK(BM_FillTexturedScreen)->Arg(1)->Arg(0)->ArgName("threads");

// The scalar loops, for comparison.
void BM_FillTexturedScreenScalar(benchmark::State& state) {
    // The switch is global to the rasterizer. It has to be turned on again after the run, or the
    // benchmarks that follow would use the scalar loops too. The label is set inside the call,
    // while the switch is still off.
    Rasterizer::SetSimd(false);
    BM_FillTexturedScreen(state);
    Rasterizer::SetSimd(true);
}
BENCHMARK(BM_FillTexturedScreenScalar)->Arg(1)->ArgName("threads");

// ---- the demo --------------------------------------------------------------

// The demo content after 40 frames, as `ardel run examples/demo` shows it.
struct Demo {
    Demo() {
        namespace fs = std::filesystem;
        const fs::path root = fs::path(ARDEL_SOURCE_DIR) / "examples" / "demo";
        // The process id keeps two runs at the same time from sharing this folder, which the
        // destructor deletes.
        data = fs::temp_directory_path() / ("ardel-render-bench-" + std::to_string(::getpid()));
        fs::create_directories(data);
        Application::SetName("demo");
        Application::SetContentPath(root);
        Application::SetPersistentDataPath(data.string());
        ardel::InstallBuiltInKeyProvider();
        ardel::RegisterClasses();
        engine = std::make_unique<Engine>(std::make_unique<FixedClock>(1.0 / 60));
        // Set before the scene loads, so that it is laid out at the size the other benchmarks
        // assume.
        engine->SetScreenSize(kW, kH);
        engine->LoadSceneNow(root / "Scenes" / "Main.json");
        for (int i = 0; i < 40; ++i) engine->Tick();
    }
    ~Demo() {
        // The engine goes first, by hand: members are destroyed only after this body, so it would
        // otherwise still be alive while its data folder is removed.
        engine.reset();
        // With an error code a failed removal is ignored and does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    std::filesystem::path data;
    std::unique_ptr<Engine> engine;
};

// Built on the first call and kept until exit. Callers reach it before their timed loop, so
// loading is never measured, and a run filtered to other benchmarks does not load the demo at all.
Demo& TheDemo() {
    static Demo demo;
    return demo;
}

void BM_DrawDemoScreen(benchmark::State& state) {
    auto& renderer = FrameRenderer::Of(*TheDemo().engine);
    renderer.options().threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        renderer.Invalidate();
        benchmark::DoNotOptimize(renderer.Render().data());
    }
    state.counters["batches"] = static_cast<double>(renderer.Collect().batches().size());
}
BENCHMARK(BM_DrawDemoScreen)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMicrosecond);

void BM_RedrawUnchangedScreen(benchmark::State& state) {
    auto& renderer = FrameRenderer::Of(*TheDemo().engine);
    renderer.options().threads = static_cast<int>(state.range(0));
    // Draws whatever an earlier benchmark left pending, so that the first timed frame is already
    // an unchanged one.
    renderer.Render();
    for (auto _ : state) benchmark::DoNotOptimize(renderer.Render().data());
    // An empty rectangle proves that the last frame drew nothing; otherwise the time would belong
    // to a redraw.
    if (!renderer.lastRedrawn().empty()) state.SkipWithError("the unchanged frame was drawn again");
}
BENCHMARK(BM_RedrawUnchangedScreen)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMicrosecond);

// One 40x40 quad of the demo's frame changes colour each frame.
void BM_RedrawOneChangedQuad(benchmark::State& state) {
    Engine& engine = *TheDemo().engine;
    auto& renderer = FrameRenderer::Of(engine);
    renderer.options().threads = static_cast<int>(state.range(0));
    SceneObject* canvas = nullptr;
    // If several canvases are roots, the last one found becomes the parent.
    for (Canvas* c : UiSystem::Of(engine).canvases()) {
        if (c->isRootCanvas()) canvas = c->sceneObject();
    }
    // Qualified because both engine and render, each opened by a using directive, have a type
    // named Image.
    auto* quad = engine.CreateObject("changing", canvas)->AddComponent<ardel::engine::Image>();
    quad->rectNode()->SetSizeDelta({40, 40});
    UiSystem::Of(engine).Rebuild();
    // Draws the new quad's first appearance outside the timing, leaving only colour changes for
    // the loop.
    renderer.Render();
    int n = 0;
    for (auto _ : state) {
        // Red alternates between 1.0 on odd frames and 0.2 on even ones, so two successive frames
        // always differ and there is something to redraw.
        quad->SetColor({(++n & 1) ? 1.0f : 0.2f, 0.5f, 0.5f, 1});
        UiSystem::Of(engine).Rebuild();
        benchmark::DoNotOptimize(renderer.Render().data());
    }
    const PixelRect r = renderer.lastRedrawn();
    // The quad itself is 1,600 pixels; a much larger figure means that the redraw reached beyond
    // it.
    state.counters["redrawn_px"] = static_cast<double>(r.area());
    // The function runs more than once and the demo is shared, so a quad left behind would pile up
    // and show in later frames, the PNG input among them.
    engine.DestroyImmediate(quad->sceneObject());
    UiSystem::Of(engine).Rebuild();
}
BENCHMARK(BM_RedrawOneChangedQuad)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMicrosecond);

// ---- sprites ---------------------------------------------------------------

// 10,000 textured 32x32 quads scattered over the screen: the sprite scene's list.
void BM_DrawSprites(benchmark::State& state) { ardel::bench::DrawSpritesSoftware(state); }
BENCHMARK(BM_DrawSprites)->Args({10000, 1})->Args({10000, 0})->ArgNames({"", "threads"})->Unit(benchmark::kMillisecond);

// ---- PNG -------------------------------------------------------------------

const render::Image& DemoFrame() {
    // The lambda returns by value, so this is a copy that later renders cannot alter. Both
    // encoders read it, which makes their sizes comparable as well as their times.
    static const render::Image frame = [] {
        auto& renderer = FrameRenderer::Of(*TheDemo().engine);
        renderer.Invalidate();
        return renderer.Render();
    }();
    return frame;
}

void BM_EncodeSnapshotPng(benchmark::State& state) {
    const render::Image& frame = DemoFrame();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string png = codec::EncodePNG(frame.width(), frame.height(), frame.data());
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeSnapshotPng)->Unit(benchmark::kMillisecond);

// libpng hands its output over in pieces; the pointer registered with png_set_write_fn is the
// string that collects them.
void PngAppend(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

// libpng with nothing set but the image: its default filters and level.
std::string DefaultPng(const render::Image& frame) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports an error by jumping back here, where setjmp then
    // returns non-zero. The result is an empty string, whose size of 0 makes main leave out the
    // size ratio.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &PngAppend, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width()), static_cast<png_uint_32>(frame.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The row stride is taken from kW, so the frame passed in must be exactly that wide.
    for (int y = 0; y < frame.height(); ++y) png_write_row(png, const_cast<png_bytep>(frame.data() + y * kW * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void BM_LibpngDefaultPng(benchmark::State& state) {
    const render::Image& frame = DemoFrame();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string png = DefaultPng(frame);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_LibpngDefaultPng)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        // Prints nothing when either result is absent, as after a filtered run. The limit is only
        // text in the output: exceeding it fails nothing.
        auto ratio = [&](const char* a, const char* b, const std::string& limit) {
            const auto *x = r.Find(a), *y = r.Find(b);
            if (x && y && y->time > 0) {
                std::printf("ratio %s : %s = %.3f (limit %s)\n", a, b, x->time / y->time, limit.c_str());
            }
        };
        // Each fill is held against the memory operation nearest to it: opaque against memset,
        // blended and textured against memcpy.
        ratio("BM_FillOpaqueScreen/threads:1", "BM_MemsetScreen", "2.0, one thread");
        ratio("BM_FillBlendedScreen/threads:1", "BM_MemcpyScreen", "3.0, one thread");
        ratio("BM_FillTexturedScreen/threads:1", "BM_MemcpyScreen", "6.0, one thread");
        ratio("BM_FillOpaqueScreen/threads:0", "BM_MemsetScreen", "2.0, the renderer on all cores, clear included");
        ratio("BM_FillBlendedScreen/threads:0", "BM_MemcpyScreen", "3.0, the renderer on all cores, clear included");
        ratio("BM_FillTexturedScreen/threads:0", "BM_MemcpyScreen", "6.0, the renderer on all cores, clear included");
        ratio("BM_FillTexturedScreenScalar/threads:1", "BM_MemcpyScreen", "none: the scalar loop");
        ratio("BM_RedrawUnchangedScreen/threads:1", "BM_DrawDemoScreen/threads:1", "0.05");
        ratio("BM_RedrawOneChangedQuad/threads:1", "BM_DrawDemoScreen/threads:1", "0.2");
        ratio("BM_RedrawUnchangedScreen/threads:0", "BM_DrawDemoScreen/threads:0", "0.05, all cores");
        ratio("BM_RedrawOneChangedQuad/threads:0", "BM_DrawDemoScreen/threads:0", "0.2, all cores");
        ratio("BM_DrawDemoScreen/threads:0", "BM_DrawDemoScreen/threads:1", "none: all cores against one");
        // hardware_concurrency may return 0 where the count is unknown, and the line then prints
        // 0.
        ratio("BM_DrawSprites/10000/threads:0", "BM_DrawSprites/10000/threads:1",
              "0.3 on 4 cores or more; this machine has " + std::to_string(std::thread::hardware_concurrency()) + "");
        ratio("BM_EncodeSnapshotPng", "BM_LibpngDefaultPng", "0.35");
        const auto *ours = r.Find("BM_EncodeSnapshotPng"), *lib = r.Find("BM_LibpngDefaultPng");
        // The count check comes first because at() throws on a missing counter, and the test for a
        // positive size avoids dividing by zero.
        if (ours && lib && lib->counters.count("bytes") && lib->counters.at("bytes") > 0) {
            std::printf("size BM_EncodeSnapshotPng : BM_LibpngDefaultPng = %.3f (limit 1.5)\n",
                        ours->counters.at("bytes") / lib->counters.at("bytes"));
        }
    });
}
