// 10,000 textured 32x32 quads scattered over a 1280x720 screen (the sprite
// scene's draw list) drawn by the GL backend, against the software renderer
// drawing the same list on one thread and on all cores in the same run. GL
// needs a 3.3 core or ES 3.0 context through SDL (a display such as Xvfb, or
// SDL's offscreen driver); without one the GL runs are skipped saying why.
//   BM_DrawSpritesGl        the draw, finished (glFinish)
//   BM_DrawSpritesGlPresent the draw and the window's swap, as a frame is shown
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/sprite_scene.h"
#include "engine/render/draw_list.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/software/software_renderer.h"

namespace {

using namespace ardel::engine;
using namespace ardel::engine::render;

// A hidden window with a GL context, made once; `why` says why there is none.
struct GlContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<gl::GlRenderer> renderer;
    std::string why;

    GlContext() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("no display for a GL context (") + SDL_GetError() + "); run under Xvfb";
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // as the window's: 2D needs none
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        window = SDL_CreateWindow("gl_sprites_bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, ardel::bench::kScreenW, ardel::bench::kScreenH,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        for (bool es : {false, true}) {
            if (!window || context) break;
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
            context = SDL_GL_CreateContext(window);
        }
        if (!context) {
            why = std::string("no GL 3.3 core or ES 3.0 context (") + SDL_GetError() + ")";
            return;
        }
        SDL_GL_MakeCurrent(window, context);
        SDL_GL_SetSwapInterval(0);
        try {
            renderer = std::make_unique<gl::GlRenderer>();
        } catch (const std::exception& e) {
            why = e.what();
        }
    }

    static GlContext& Get() {
        static GlContext c;
        return c;
    }
};

void BM_DrawSprites(benchmark::State& state) { ardel::bench::DrawSpritesSoftware(state); }
BENCHMARK(BM_DrawSprites)->Args({10000, 1})->Args({10000, 0})->ArgNames({"", "threads"})->Unit(benchmark::kMillisecond);

void DrawGl(benchmark::State& state, bool present) {
    GlContext& gl = GlContext::Get();
    if (!gl.renderer) {
        state.SkipWithError(("no GL: " + gl.why).c_str());
        return;
    }
    const DrawList list = ardel::bench::SpriteList(static_cast<int>(state.range(0)));
    gl.renderer->Draw(list);  // the texture's upload is not what is timed
    glFinish();
    for (auto _ : state) {
        gl.renderer->Draw(list);
        if (present) SDL_GL_SwapWindow(gl.window);
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    const char* driver = SDL_GetCurrentVideoDriver();
    state.SetLabel(gl.renderer->rendererName() + ", SDL video " + (driver ? driver : "?"));
}

void BM_DrawSpritesGl(benchmark::State& state) { DrawGl(state, false); }
BENCHMARK(BM_DrawSpritesGl)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawSpritesGlPresent(benchmark::State& state) { DrawGl(state, true); }
BENCHMARK(BM_DrawSpritesGlPresent)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        auto ratio = [&](const char* a, const char* b, const char* note) {
            const auto *x = r.Find(a), *y = r.Find(b);
            if (x && y && y->time > 0) std::printf("ratio %s : %s = %.3f (%s)\n", a, b, x->time / y->time, note);
        };
        ratio("BM_DrawSprites/10000/threads:0", "BM_DrawSprites/10000/threads:1", "limit 0.3 on 4 cores or more");
        ratio("BM_DrawSpritesGl/10000/real_time", "BM_DrawSprites/10000/threads:1", "GL against one thread");
        ratio("BM_DrawSpritesGlPresent/10000/real_time", "BM_DrawSprites/10000/threads:1", "GL shown against one thread");
    });
}
