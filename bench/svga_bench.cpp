// SVGA movie loading: the reader's inflate (libdeflate) against zlib's, alone
// and as part of the whole load (inflate, parse, decode every image).
// The movie is made here: 200 layers x 100 frames with 20 small PNG images.
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "bench/bench_report.h"
#include "engine/assets/image_codec.h"
#include "media/svga/svga_reader.h"

namespace {

using ardel::SvgaReader;

// Layer s shows image s % kImages, so with these numbers each image is shared by ten layers.
constexpr int kSprites = 200;
constexpr int kFrames = 100;
constexpr int kImages = 20;

struct Movie {
    std::string file;   // as stored: zlib header, DEFLATE data, trailer
    // Length of the serialized message before compression. The inflate benchmarks check their
    // result against it, and BM_ZlibInflate sizes its buffer from it.
    std::size_t inflatedBytes = 0;
};

// Width cycles through 24 to 40 and height through 24 to 32, both in steps of 4: index 7 gives 24
// + 2 * 4 = 32 by 24 + 1 * 4 = 28. Sizes repeat after 15 images, but the index also shifts red and
// green, so images 0 and 15 still differ.
std::string SmallPng(int index) {
    const int w = 24 + index % 5 * 4, h = 24 + index % 3 * 4;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 9 + index * 13);
            p[1] = static_cast<std::uint8_t>(y * 7 + index * 5);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 3);
            // Alpha stays within 192 to 255, so every pixel is at least partly visible.
            p[3] = static_cast<std::uint8_t>(255 - (x + y) % 64);
        }
    }
    return ardel::engine::codec::EncodePNG(w, h, rgba.data());
}

// The movie is built on the first call and kept until exit; later calls return the same object.
// main makes that first call, which keeps the building out of the timed loops.
const Movie& BenchMovie() {
    static const Movie movie = [] {
        Svga::MovieEntity entity;
        entity.set_version("2.0");
        entity.mutable_params()->set_viewboxwidth(750);
        entity.mutable_params()->set_viewboxheight(1334);
        entity.mutable_params()->set_fps(20);
        entity.mutable_params()->set_frames(kFrames);
        for (int i = 0; i < kImages; ++i) (*entity.mutable_images())["img_" + std::to_string(i)] = SmallPng(i);
        for (int s = 0; s < kSprites; ++s) {
            auto* sprite = entity.add_sprites();
            sprite->set_imagekey("img_" + std::to_string(s % kImages));
            for (int f = 0; f < kFrames; ++f) {
                auto* frame = sprite->add_frames();
                const float t = static_cast<float>(f) / kFrames;
                // The sine is scaled into 0 to 1, and s shifts its phase so that layers differ
                // within the same frame.
                frame->set_alpha(0.5f + 0.5f * std::sin(t * 6.28f + static_cast<float>(s)));
                auto* layout = frame->mutable_layout();
                layout->set_width(32);
                layout->set_height(32);
                auto* m = frame->mutable_transform();
                const float angle = t * 3.14f + static_cast<float>(s) * 0.01f;
                m->set_a(std::cos(angle));
                m->set_b(std::sin(angle));
                m->set_c(-std::sin(angle));
                m->set_d(std::cos(angle));
                // Layers start on a grid of 20 columns and 10 rows, then drift with t. Layer 45 is
                // column 5, row 2, and starts at (187.5, 240).
                m->set_tx(static_cast<float>(s % 20) * 37.5f + t * 10);
                m->set_ty(static_cast<float>(s / 20) * 120.0f + t * 40);
            }
        }
        const std::string raw = entity.SerializeAsString();
        // size goes in as the buffer's capacity and comes out as the length written. compressBound
        // covers the worst case, so the buffer cannot be too small.
        uLongf size = compressBound(raw.size());
        std::string file(size, '\0');
        if (compress2(reinterpret_cast<Bytef*>(file.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                      raw.size(), Z_DEFAULT_COMPRESSION) != Z_OK) {
            throw std::runtime_error("compress2 failed");
        }
        // Drops the unused tail, which would otherwise count in file_bytes and in the load
        // throughput.
        file.resize(size);
        return Movie{file, raw.size()};
    }();
    return movie;
}

// zlib's raw inflate of the DEFLATE data after the two header bytes into
// `out`, grown as a stream reader would grow its buffer (or already of the
// right size, when the caller knows it).
void ZlibInflate(std::string_view file, std::string& out) {
    // Negative window bits select raw DEFLATE, which is why the input starts after the two header
    // bytes. The trailer is left unread, so its checksum is not verified here. `file` must hold at
    // least those two bytes.
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) throw std::runtime_error("inflateInit2 failed");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + 2));
    z.avail_in = static_cast<uInt>(file.size() - 2);
    // A buffer of 4096 bytes or more is used as it comes. A smaller one starts at four times the
    // compressed size, or 4096 if that is larger.
    if (out.size() < 4096) out.resize(std::max<std::size_t>(4096, (file.size() - 2) * 4));
    std::size_t used = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        // inflate needs room to make progress: with none it returns Z_BUF_ERROR, which the check
        // below turns into an exception. Input that ends too early runs into the same check, so
        // the loop cannot spin.
        if (used == out.size()) out.resize(out.size() * 2);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        z.avail_out = static_cast<uInt>(out.size() - used);
        rc = inflate(&z, Z_NO_FLUSH);
        // A running total over all passes, as next_out began at the old `used`. With 4096 bytes
        // filled, the buffer doubled to 8192 and 1000 left over, it becomes 7192.
        used = out.size() - z.avail_out;
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            throw std::runtime_error("inflate failed");
        }
    }
    inflateEnd(&z);
    out.resize(used);
}

// The sum depends on each decoded image, which gives the callers one value to hand to
// DoNotOptimize. The first image that fails to decode throws.
std::size_t DecodeImages(const Svga::MovieEntity& movie) {
    std::size_t pixels = 0;
    for (const auto& [key, bytes] : movie.images()) {
        auto image = ardel::engine::codec::DecodeImage(bytes, 4096);
        if (!image) throw std::runtime_error("image " + key + " does not decode");
        pixels += image->rgba.size();
    }
    return pixels;
}

void BM_SvgaInflate(benchmark::State& state) {
    const Movie& movie = BenchMovie();
    std::string buffer;
    for (auto _ : state) {
        SvgaReader::InflateInto(movie.file, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    if (buffer.size() != movie.inflatedBytes) state.SkipWithError("wrong inflated size");
    // Throughput here counts inflated bytes, while the load benchmarks count stored file bytes, so
    // the two kinds of rate do not compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * movie.inflatedBytes));
}

void BM_ZlibInflate(benchmark::State& state) {
    const Movie& movie = BenchMovie();
    std::string buffer(movie.inflatedBytes, '\0');  // the size is known here
    for (auto _ : state) {
        // ZlibInflate trims the buffer to what it wrote; this restores the full size so that no
        // pass has to start small. It changes nothing after a pass of the right length.
        buffer.resize(movie.inflatedBytes);
        ZlibInflate(movie.file, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    if (buffer.size() != movie.inflatedBytes) state.SkipWithError("wrong inflated size");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * movie.inflatedBytes));
}

void BM_SvgaLoad(benchmark::State& state) {
    const Movie& movie = BenchMovie();
    for (auto _ : state) {
        auto entity = SvgaReader::Read(movie.file);
        benchmark::DoNotOptimize(DecodeImages(*entity));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * movie.file.size()));
}

// Differs from BM_SvgaLoad in the inflate step: parsing and image decoding follow in both, so the
// ratio shows how much the inflate weighs in a whole load.
void BM_SvgaLoadZlib(benchmark::State& state) {
    const Movie& movie = BenchMovie();
    for (auto _ : state) {
        std::string buffer;  // a fresh stream reader's buffer, as a load has
        ZlibInflate(movie.file, buffer);
        auto entity = SvgaReader::Parse(buffer);
        benchmark::DoNotOptimize(DecodeImages(*entity));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * movie.file.size()));
}

// Both sides of a ratio share unit, clock and minimum time, so main can divide their times without
// converting.
BENCHMARK(BM_SvgaInflate)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SvgaLoad)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SvgaLoadZlib)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    const Movie& movie = BenchMovie();
    benchmark::AddCustomContext("file_bytes", std::to_string(movie.file.size()));
    benchmark::AddCustomContext("inflated_bytes", std::to_string(movie.inflatedBytes));
    benchmark::AddCustomContext("sprites_x_frames", std::to_string(kSprites) + "x" + std::to_string(kFrames));
    benchmark::AddCustomContext("images", std::to_string(kImages));
    // These limits are text for the report. The ones compared are passed to ratio() below, so
    // change both together.
    benchmark::AddCustomContext("ratio_limit BM_SvgaInflate/BM_ZlibInflate", "0.6");
    benchmark::AddCustomContext("ratio_limit BM_SvgaLoad/BM_SvgaLoadZlib", "0.8");
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        auto ratio = [&](const char* ours, const char* theirs, double limit) {
            const auto* a = r.Find(ours);
            const auto* b = r.Find(theirs);
            // Prints nothing when either benchmark has no result, or when the divisor is not
            // positive.
            if (!a || !b || b->time <= 0) return;
            const double value = a->time / b->time;
            // A value equal to the limit passes: 30 against 60 gives 0.500, which is ok under 0.6.
            // Going over changes the printed word and nothing else here.
            std::printf("%s/%s: %.3f (limit %.1f) %s\n", ours, theirs, value, limit,
                        value <= limit ? "ok" : "OVER LIMIT");
        };
        ratio("BM_SvgaInflate", "BM_ZlibInflate", 0.6);
        ratio("BM_SvgaLoad", "BM_SvgaLoadZlib", 0.8);
    });
}
