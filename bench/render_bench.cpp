// The software renderer drawing a UI frame: 500 textured, alpha-blended
// 64x64 quads on a 1280x720 frame, placed over a 1100x620 area so that each
// covered pixel is drawn about three times. The baseline is SDL2's own
// software renderer drawing the same triangles with the same textures
// (nearest sampling, blended) through SDL_RenderGeometry onto a software
// surface; the ratio ours : SDL2 is printed (limit 1.0).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "engine/engine_classes.h"
#include "engine/render/frame_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

#if ARDEL_BENCH_SDL2
#include <SDL.h>
#endif

namespace {

using namespace ardel::engine;

// Draws one fixed scene with two renderers and compares their times. Places and TexturePixels are
// deterministic, so the engine path in RenderUiFrame and the SDL2 path get the same rectangles and
// the same texels. Both build their scene before the timed loop, so an iteration covers clearing
// and drawing but no setup. The engine path must invalidate before rendering, or an unchanged
// frame would not be drawn again; the SDL2 path has to flip y. After the run, main looks both
// results up by name and divides them.
constexpr int kWidth = 1280, kHeight = 720, kQuads = 500, kSide = 64, kTextures = 4;
// The area sets the overdraw: 500 quads of 64x64 are 2,048,000 pixels, spread over 1100x620 =
// 682,000, which gives about 3.0 layers.
constexpr int kAreaW = 1100, kAreaH = 620;

struct QuadPlace {
    int x, y;  // bottom-left corner in world units (y up)
    int texture;
};

// The same scene for both renderers: fixed positions and textures.
std::vector<QuadPlace> Places() {
    std::vector<QuadPlace> out;
    std::uint32_t s = 12345;
    // The assignment binds tighter than the comma, so the state advances first and the shifted
    // value is returned. Unsigned overflow wraps, which the generator relies on, and the shift
    // drops the low bits, which repeat with short periods. The state is captured by reference so
    // that it carries over between calls.
    auto next = [&s] { return s = s * 1664525u + 1013904223u, s >> 8; };
    for (int i = 0; i < kQuads; ++i) {
        // x falls in 20..1055 and y in 20..575, so the far edges reach at most 1119 and 639. No
        // quad is clipped by the 1280x720 frame, and all 500 cost the same number of pixels.
        const int x = 20 + static_cast<int>(next() % (kAreaW - kSide));
        const int y = 20 + static_cast<int>(next() % (kAreaH - kSide));
        // Neighbours in the list never share a texture, so both renderers switch texture at each
        // quad.
        out.push_back({x, y, i % kTextures});
    }
    return out;
}

// RGBA, row 0 at the top; alpha varies so every pixel blends.
std::vector<std::uint8_t> TexturePixels(int which) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * kSide + x) * 4;
            // The cast wraps modulo 256: x = 63 with which = 3 gives 252 + 120 = 372, stored as
            // 116.
            p[0] = static_cast<std::uint8_t>(x * 4 + which * 40);
            p[1] = static_cast<std::uint8_t>(y * 4);
            p[2] = static_cast<std::uint8_t>(255 - which * 50);
            // Alpha runs from 96 to 222 in steps of 2. It never reaches 0 or 255, so neither a
            // skip of clear pixels nor a plain copy of opaque ones can shorten the work.
            p[3] = static_cast<std::uint8_t>(96 + ((x + y) & 63) * 2);
        }
    }
    return px;
}

// Supplies its own texture through the mainTexture override. The pointer is filled in after
// AddComponent has created the object, so it is null until then.
struct TexturedQuad : Graphic {
    std::shared_ptr<Texture2D> texture;
    std::shared_ptr<Texture> mainTexture() const override { return texture; }
};

void RenderUiFrame(benchmark::State& state, FilterMode filter) {
    Engine engine(std::make_unique<FixedClock>(0.02));
    RegisterEngineClasses();
    engine.SetScreenSize(kWidth, kHeight);
    SceneObject* root = engine.CreateObject("canvas");
    root->AddComponent<Canvas>();
    std::vector<std::shared_ptr<Texture2D>> textures;
    for (int t = 0; t < kTextures; ++t) {
        auto tex = std::make_shared<Texture2D>("t" + std::to_string(t), kSide, kSide);
        tex->Reinitialize(kSide, kSide, TextureFormat::RGBA32, TexturePixels(t));
        tex->SetFilterMode(filter);
        textures.push_back(tex);
    }
    int i = 0;
    for (const QuadPlace& p : Places()) {
        auto* q = engine.CreateObject("q" + std::to_string(i++), root)->AddComponent<TexturedQuad>();
        q->texture = textures[static_cast<std::size_t>(p.texture)];
        RectNode* rn = q->rectNode();
        // Both anchors and the pivot share one corner, so the anchored position places the quad's
        // bottom-left corner and the size delta is its full size.
        rn->SetAnchorMin({0, 0});
        rn->SetAnchorMax({0, 0});
        rn->SetPivot({0, 0});
        rn->SetAnchoredPosition({static_cast<float>(p.x), static_cast<float>(p.y)});
        rn->SetSizeDelta({kSide, kSide});
    }
    // One rebuild is enough because nothing in the scene changes during the loop; its cost stays
    // out of the timing.
    UiSystem::Of(engine).Rebuild();
    auto& renderer = render::FrameRenderer::Of(engine);
    for (auto _ : state) {
        renderer.Invalidate();  // each frame drawn whole
        const auto& img = renderer.Render();
        benchmark::DoNotOptimize(img.data());
        benchmark::ClobberMemory();
    }
    // Guards the figure: if quads were dropped or merged, the time would no longer stand for 500
    // separate draws.
    if (renderer.lastDrawCount() != kQuads) state.SkipWithError("not every quad was drawn");
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void BM_RenderUiFrame(benchmark::State& state) { RenderUiFrame(state, FilterMode::Point); }
BENCHMARK(BM_RenderUiFrame)->Unit(benchmark::kMillisecond);

// The same frame with bilinear sampling, which SDL2's software renderer does not offer.
void BM_RenderUiFrameBilinear(benchmark::State& state) { RenderUiFrame(state, FilterMode::Bilinear); }
BENCHMARK(BM_RenderUiFrameBilinear)->Unit(benchmark::kMillisecond);

#if ARDEL_BENCH_SDL2
void BM_Sdl2SoftwareRenderer(benchmark::State& state) {
    // On a little-endian machine this format lies in memory as R, G, B, A bytes, the layout
    // TexturePixels writes, so no channel swap is needed.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    // A null renderer covers both failures, that of the surface and that of the renderer, so only
    // the surface may need freeing here.
    if (!renderer) {
        state.SkipWithError((std::string("SDL2 software renderer: ") + SDL_GetError()).c_str());
        if (surface) SDL_FreeSurface(surface);
        return;
    }
    std::vector<SDL_Texture*> textures;
    for (int t = 0; t < kTextures; ++t) {
        SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
        auto px = TexturePixels(t);
        // The pixels are copied into the texture, so the local buffer may go at the end of this
        // pass. The pitch is 256 bytes a row.
        SDL_UpdateTexture(tex, nullptr, px.data(), kSide * 4);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
        textures.push_back(tex);
    }
    // The quads as the UI builds them: bottom-left, top-left, top-right,
    // bottom-right, triangles (0 1 2) (2 3 0); SDL's y and texture v run down.
    struct Draw {
        SDL_Vertex v[4];
        int texture;
    };
    std::vector<Draw> draws;
    for (const QuadPlace& p : Places()) {
        const float x0 = static_cast<float>(p.x), x1 = x0 + kSide;
        // Flips y: a quad at y = 20 gets bottom = 700 and top = 636.
        const float top = static_cast<float>(kHeight - p.y - kSide), bottom = static_cast<float>(kHeight - p.y);
        const SDL_Color white{255, 255, 255, 255};
        draws.push_back({{{{x0, bottom}, white, {0, 1}}, {{x0, top}, white, {0, 0}}, {{x1, top}, white, {1, 0}},
                          {{x1, bottom}, white, {1, 1}}},
                         p.texture});
    }
    const int indices[6] = {0, 1, 2, 2, 3, 0};
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Draw& d : draws) {
            SDL_RenderGeometry(renderer, textures[static_cast<std::size_t>(d.texture)], d.v, 4, indices, 6);
        }
        // SDL may queue draw commands. The flush makes them run inside the iteration that issued
        // them, before the surface is observed.
        SDL_RenderFlush(renderer);
        benchmark::DoNotOptimize(surface->pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    // Textures belong to the renderer and the renderer draws into the surface, so they are
    // released in that order.
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_Sdl2SoftwareRenderer)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        // The nearest-sampling run is the one compared, since the SDL2 textures are sampled that
        // way too; the bilinear run enters no ratio.
        const auto* ours = r.Find("BM_RenderUiFrame");
        const auto* sdl = r.Find("BM_Sdl2SoftwareRenderer");
        if (ours && sdl && sdl->time > 0) {
            std::printf("ratio BM_RenderUiFrame : BM_Sdl2SoftwareRenderer = %.3f (limit 1.0)\n", ours->time / sdl->time);
        } else if (ours && !sdl) {
            std::printf("BM_Sdl2SoftwareRenderer did not run (built without SDL2): no ratio\n");
        }
    });
}
