// Drawing a text widget of 1,000 glyphs whose mesh is built (cached text) the
// way a frame draws it: its glyph quads through the renderer, sampling the
// font's atlas and blending over the frame (BM_DrawText), against a plain
// loop that writes the same glyph bitmaps, at the same places, with a
// coverage blend, from bitmaps made beforehand (BM_BlitGlyphs). BM_LayoutText
// adds what a change of the text costs: laying it out again. The ratio
// BM_DrawText : BM_BlitGlyphs has the limit 2.0.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "engine/engine_classes.h"
#include "engine/render/frame_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_text.h"
#include "engine/text/font.h"
#include "engine/text/glyph_blit.h"
#include "engine/text/text_layout.h"

namespace {

using ardel::engine::Color32;
using namespace ardel::engine::text;

constexpr int kWidth = 1280, kHeight = 720, kSize = 16;
const Color32 kInk{20, 30, 40, 255};

// Prose with exactly `glyphs` visible (non-space) characters.
std::string Prose(int glyphs) {
    static const std::string words = "The quick brown fox jumps over the lazy dog, 0123456789 times! ";
    std::string out;
    int n = 0;
    for (std::size_t i = 0; n < glyphs; i = (i + 1) % words.size()) {
        out += words[i];
        if (words[i] != ' ') ++n;
    }
    return out;
}

TextSettings Settings() {
    TextSettings s;
    s.fontSize = kSize;
    s.rect = TextLayout::RectFromTopLeft({static_cast<float>(kWidth), static_cast<float>(kHeight)});
    return s;
}

void BM_DrawText(benchmark::State& state) {
    using namespace ardel::engine;
    Engine engine(std::make_unique<FixedClock>(1.0 / 60));
    RegisterEngineClasses();
    engine.SetScreenSize(kWidth, kHeight);
    SceneObject* root = engine.CreateObject("canvas");
    root->AddComponent<Canvas>();
    auto* label = engine.CreateObject("label", root)->AddComponent<ardel::engine::Text>();
    label->transform().asRectNode()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    label->SetFontSize(kSize);
    label->SetColor(ToColor(kInk));
    label->SetText(Prose(static_cast<int>(state.range(0))));
    engine.Tick();  // lays the text out once; the glyphs go into the atlas
    render::Image frame;
    frame.Reset(kWidth, kHeight, {0, 0, 0, 255});
    auto& renderer = render::FrameRenderer::Of(engine);
    for (auto _ : state) {
        renderer.DrawOver(*label, frame);
        benchmark::DoNotOptimize(frame.bytes().data());
    }
    if (label->mesh().vertices.size() != static_cast<std::size_t>(state.range(0)) * 4)
        state.SkipWithError("the text did not lay out as many glyphs as asked");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawText)->Arg(1000);

void BM_LayoutText(benchmark::State& state) {
    auto font = ardel::engine::text::Font::Default();
    const std::string text = Prose(static_cast<int>(state.range(0)));
    TextLayoutResult layout;
    TextLayout::Layout(text, *font, Settings(), layout);
    for (auto _ : state) {
        TextLayout::Layout(text, *font, Settings(), layout);
        benchmark::DoNotOptimize(layout.quads.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayoutText)->Arg(1000);

void BM_BlitGlyphs(benchmark::State& state) {
    auto font = ardel::engine::text::Font::Default();
    const std::string text = Prose(static_cast<int>(state.range(0)));
    // The same glyphs at the same pixels, each bitmap in a buffer of its own.
    struct Placed {
        int left, top;
        GlyphBitmap bitmap;
    };
    std::vector<Placed> glyphs;
    const TextLayoutResult layout = TextLayout::Layout(text, *font, Settings());
    for (const GlyphQuad& q : layout.quads) {
        glyphs.push_back(Placed{static_cast<int>(q.rect.x), static_cast<int>(-q.rect.yMax()),
                                font->Render(kSize, q.glyph->index)});
    }
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
    for (auto _ : state) {
        for (const Placed& g : glyphs) {
            const GlyphBitmap& b = g.bitmap;
            for (int row = 0; row < b.height; ++row) {
                const std::uint8_t* src = b.coverage.data() + static_cast<std::ptrdiff_t>(row) * b.width;
                std::uint8_t* dst = frame.data() + (static_cast<std::ptrdiff_t>(g.top + row) * kWidth + g.left) * 4;
                for (int col = 0; col < b.width; ++col) {
                    if (src[col]) BlendCoverage(dst + col * 4, kInk, src[col]);
                }
            }
        }
        benchmark::DoNotOptimize(frame.data());
    }
    if (glyphs.size() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("the text did not lay out as many glyphs as asked");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BlitGlyphs)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        const auto* draw = r.Find("BM_DrawText/1000");
        const auto* blit = r.Find("BM_BlitGlyphs/1000");
        if (draw && blit && blit->time > 0) {
            std::printf("ratio BM_DrawText/1000 : BM_BlitGlyphs/1000 = %.3f (limit 2.0)\n", draw->time / blit->time);
        }
    });
}
