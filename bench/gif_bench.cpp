// GIF decoding: BM_GifDecode (the engine's decoder, 64 frames of 256x256 to
// frame textures) against BM_GiflibSlurp (giflib's DGifSlurp of the same
// bytes plus a plain composition loop into one RGBA buffer a frame).
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "engine/assets/gif_codec.h"
#include "tests/support/gif_writer.h"

namespace {

constexpr int kSide = 256;
constexpr int kFrames = 64;

// Full frames and partial ones with a transparent colour, as animations
// made by common tools have; a pattern that LZW cannot fold away.
const std::string& BenchGif() {
    static const std::string bytes = [] {
        ardel::testsupport::GifDesc g;
        g.width = g.height = kSide;
        g.loop = 0;
        for (int i = 0; i < 256; ++i) {
            g.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                 static_cast<std::uint8_t>(i * 7)});
        }
        for (int f = 0; f < kFrames; ++f) {
            ardel::testsupport::GifFrameDesc frame;
            const bool full = f % 2 == 0;
            frame.left = full ? 0 : 64;
            frame.top = full ? 0 : 32;
            frame.width = full ? kSide : 128;
            frame.height = full ? kSide : 160;
            frame.transparent = full ? NO_TRANSPARENT_COLOR : 0;
            frame.disposal = full ? DISPOSE_DO_NOT : DISPOSE_BACKGROUND;
            frame.delay = 4;
            for (int y = 0; y < frame.height; ++y) {
                for (int x = 0; x < frame.width; ++x) {
                    const int v = ((x + f * 3) ^ (y * 5)) + ((x * y + f) >> 6);
                    frame.indices.push_back(static_cast<std::uint8_t>(v & 255));
                }
            }
            g.frames.push_back(std::move(frame));
        }
        return ardel::testsupport::WriteGif(g);
    }();
    return bytes;
}

void BM_GifDecode(benchmark::State& state) {
    const std::string& bytes = BenchGif();
    ardel::engine::SetGifLimits({kSide * kSide * kFrames});
    for (auto _ : state) {
        auto gif = ardel::engine::DecodeGif(bytes, {});
        if (!gif || gif->frames.size() != kFrames) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(gif);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

struct Input {
    const std::string* bytes;
    std::size_t pos = 0;
};
int Read(GifFileType* gif, GifByteType* out, int n) {
    auto* in = static_cast<Input*>(gif->UserData);
    const std::size_t take = std::min(static_cast<std::size_t>(n), in->bytes->size() - in->pos);
    std::memcpy(out, in->bytes->data() + in->pos, take);
    in->pos += take;
    return static_cast<int>(take);
}

void BM_GiflibSlurp(benchmark::State& state) {
    const std::string& bytes = BenchGif();
    for (auto _ : state) {
        Input in{&bytes};
        int error = 0;
        GifFileType* gif = DGifOpen(&in, Read, &error);
        if (!gif || DGifSlurp(gif) == GIF_ERROR) {
            state.SkipWithError("slurp failed");
            break;
        }
        const int w = gif->SWidth, h = gif->SHeight;
        std::vector<std::uint8_t> canvas(static_cast<std::size_t>(w) * h * 4, 0);
        std::vector<std::vector<std::uint8_t>> frames;
        frames.reserve(static_cast<std::size_t>(gif->ImageCount));
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& img = gif->SavedImages[i];
            GraphicsControlBlock gcb;
            DGifSavedExtensionToGCB(gif, i, &gcb);
            const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
            const GifImageDesc& d = img.ImageDesc;
            for (int y = 0; y < d.Height; ++y) {
                const GifByteType* row = img.RasterBits + static_cast<std::size_t>(y) * d.Width;
                std::uint8_t* out = &canvas[(static_cast<std::size_t>(d.Top + y) * w + d.Left) * 4];
                for (int x = 0; x < d.Width; ++x, out += 4) {
                    const int index = row[x];
                    if (index == gcb.TransparentColor) continue;
                    const GifColorType& c = map->Colors[index];
                    out[0] = c.Red, out[1] = c.Green, out[2] = c.Blue, out[3] = 255;
                }
            }
            frames.push_back(canvas);
            if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
                for (int y = 0; y < d.Height; ++y) {
                    std::memset(&canvas[(static_cast<std::size_t>(d.Top + y) * w + d.Left) * 4], 0,
                                static_cast<std::size_t>(d.Width) * 4);
                }
            }
        }
        DGifCloseFile(gif, &error);
        benchmark::DoNotOptimize(frames);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(BM_GifDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_GiflibSlurp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::AddCustomContext("gif_bytes", std::to_string(BenchGif().size()));
    benchmark::AddCustomContext("frames_x_size", std::to_string(kFrames) + "x" + std::to_string(kSide) + "x" + std::to_string(kSide));
    benchmark::AddCustomContext("ratio_limit BM_GifDecode/BM_GiflibSlurp", "1.1");
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        const auto* a = r.Find("BM_GifDecode");
        const auto* b = r.Find("BM_GiflibSlurp");
        if (!a || !b || b->time <= 0) return;
        const double value = a->time / b->time;
        std::printf("BM_GifDecode/BM_GiflibSlurp: %.3f (limit 1.1) %s\n", value, value <= 1.1 ? "ok" : "OVER LIMIT");
    });
}
