// The image and audio decoders: the pixels each PNG layout gives, JPEG and
// Vorbis round trips, the decode limits and the refusals of damaged files.
#include "engine/assets/image_codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/assets.h"
#include "support/temp_dir.h"

namespace ardel::engine::codec {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Restores the default limits after each test.
class CodecTest : public ::testing::Test {
protected:
    ~CodecTest() override { SetDecodeLimits(DecodeLimits{}); }
};

// A PNG of any layout, written with libpng directly.
struct PngSpec {
    int colorType, bitDepth;
    std::vector<std::uint8_t> rows;  // packed as the layout stores them
    int width, height;
    std::vector<png_color> palette = {};
    std::vector<png_byte> trns = {};
    bool interlaced = false;
};

void Append(png_structp png, png_bytep data, std::size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

std::string WritePng(const PngSpec& s) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &Append, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), s.bitDepth,
                 s.colorType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.trns.empty()) png_set_tRNS(png, info, s.trns.data(), static_cast<int>(s.trns.size()), nullptr);
    png_write_info(png, info);
    const std::size_t stride = s.rows.size() / static_cast<std::size_t>(s.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < s.height; ++y) rows.push_back(const_cast<png_bytep>(s.rows.data() + y * stride));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST_F(CodecTest, EveryPngLayoutGivesRgbaAndTheSourceChannelCount) {
    const struct {
        const char* what;
        PngSpec spec;
        int channels;
        std::vector<std::uint8_t> rgba;
    } cases[] = {
        {"grey", {PNG_COLOR_TYPE_GRAY, 8, {0, 200}, 2, 1}, 1, {0, 0, 0, 255, 200, 200, 200, 255}},
        {"grey 1-bit", {PNG_COLOR_TYPE_GRAY, 1, {0x80}, 2, 1}, 1, {255, 255, 255, 255, 0, 0, 0, 255}},
        {"grey and alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 20}, 1, 1}, 2, {10, 10, 10, 20}},
        {"RGB", {PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, 1, 1}, 3, {1, 2, 3, 255}},
        {"RGBA 16-bit keeps the high bytes", {PNG_COLOR_TYPE_RGB_ALPHA, 16, {1, 99, 2, 99, 3, 99, 4, 99}, 1, 1}, 4,
         {1, 2, 3, 4}},
        {"palette", {PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, 2, 1, {{9, 8, 7}, {6, 5, 4}}}, 3, {6, 5, 4, 255, 9, 8, 7, 255}},
        {"palette with transparency",
         {PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, 2, 1, {{9, 8, 7}, {6, 5, 4}}, {128}},
         4,
         {6, 5, 4, 255, 9, 8, 7, 128}},
        {"interlaced", {PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2, 2, {}, {}, true}, 3,
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        auto img = DecodeImage(WritePng(c.spec), 16384, &why);
        ASSERT_TRUE(img) << why;
        EXPECT_EQ(img->width, c.spec.width);
        EXPECT_EQ(img->height, c.spec.height);
        EXPECT_EQ(img->channels, c.channels);
        EXPECT_THAT(img->rgba, ElementsAreArray(c.rgba));
    }
}

std::vector<std::uint8_t> Gradient(int w, int h) {
    std::vector<std::uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.insert(px.end(), {static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(y * 255 / h), 128,
                                 static_cast<std::uint8_t>(255 - x)});
    return px;
}

TEST_F(CodecTest, PngRoundTripIsExactAndJpegIsClose) {
    // Rows filtered against the one above (the first has none above it), sizes down to one pixel.
    for (auto [w, h] : {std::pair{37, 23}, {1, 1}, {1, 9}, {11, 1}, {64, 64}}) {
        const auto pixels = Gradient(w, h);
        auto decoded = DecodeImage(EncodePNG(w, h, pixels.data()), 16384);
        ASSERT_TRUE(decoded) << w << "x" << h;
        EXPECT_EQ(decoded->channels, 4);
        EXPECT_EQ(decoded->rgba, pixels) << w << "x" << h;
    }
    const auto px = Gradient(37, 23);

    const std::string jpg = EncodeJPG(37, 23, px.data(), 75);
    auto img = DecodeImage(jpg, 16384);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->channels, 3);
    ASSERT_EQ(img->rgba.size(), px.size());
    double worst = 0;
    for (std::size_t i = 0; i < px.size(); ++i) {
        const double want = i % 4 == 3 ? 255 : px[i];  // JPEG drops alpha
        worst = std::max(worst, std::abs(img->rgba[i] - want));
    }
    EXPECT_LT(worst, 24) << "a smooth gradient survives quality 75";
    EXPECT_LT(EncodeJPG(37, 23, px.data(), 10).size(), jpg.size()) << "quality is passed on";
}

std::string BigEndian(std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A PNG signature and header claiming the given size, and nothing else.
std::string ForgedPngHeader(std::uint32_t w, std::uint32_t h) {
    auto be = &BigEndian;
    std::string ihdr = "IHDR" + be(w) + be(h) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + ihdr +
           be(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), 17)));
}

TEST_F(CodecTest, SizeLimitsRefuseBeforeDecodingAndSayWhy) {
    DecodeLimits limits;
    limits.maxPixels = 1000;
    SetDecodeLimits(limits);
    const auto px = Gradient(40, 30);
    const struct {
        const char* what;
        std::string bytes;
        int maxSide;
        const char* why;
    } cases[] = {
        {"PNG over the pixel limit", EncodePNG(40, 30, px.data()), 16384, "more than 1000 pixels"},
        {"JPEG over the pixel limit", EncodeJPG(40, 30, px.data(), 75), 16384, "more than 1000 pixels"},
        {"PNG over the side limit", EncodePNG(40, 20, px.data()), 32, "larger than 32 on a side"},
        {"forged 60000x60000 header", ForgedPngHeader(60000, 60000) + BigEndian(0x7FFFFFFF) + "IDAT", 16384,
         "larger than 16384 on a side"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_FALSE(DecodeImage(c.bytes, c.maxSide, &why));
        EXPECT_THAT(why, HasSubstr(c.why));
    }
    limits.maxPixels = 1200;
    SetDecodeLimits(limits);
    EXPECT_TRUE(DecodeImage(EncodePNG(40, 30, px.data()), 16384)) << "exactly at the limit";
}

TEST_F(CodecTest, DamagedImagesAreRefusedWithAReason) {
    const auto px = Gradient(16, 16);
    const std::string png = EncodePNG(16, 16, px.data());
    std::string badCrc = png;
    badCrc[30] = static_cast<char>(badCrc[30] ^ 1);  // inside IHDR: its CRC no longer matches
    const struct {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"empty", "", "not a PNG or JPEG"},
        {"text", "hello", "not a PNG or JPEG"},
        {"PNG signature only", png.substr(0, 8), "damaged PNG"},
        {"PNG header without data", ForgedPngHeader(16, 16), "damaged PNG"},
        {"PNG with a forged 2 GiB data length", ForgedPngHeader(16, 16) + BigEndian(0x7FFFFFFF) + "IDAT" + "xx",
         "damaged PNG"},
        {"PNG cut in its data", png.substr(0, png.size() / 2), "damaged PNG"},
        {"PNG with a bad header CRC", badCrc, "damaged PNG"},
        {"JPEG markers without a frame", std::string("\xFF\xD8\xFF\xD9", 4), "damaged JPEG"},
        {"JPEG with a forged Huffman table",
         std::string("\xFF\xD8\xFF\xC4\x00\x15\x00", 7) + std::string(16, '\xFF') + std::string("\x00\x00", 2),
         "damaged JPEG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_FALSE(DecodeImage(c.bytes, 16384, &why));
        EXPECT_THAT(why, HasSubstr(c.why));
    }
}

// ---- Vorbis -------------------------------------------------------------------

std::string Wav(int channels, int rate, const std::vector<float>& samples) {
    std::string pcm;
    for (float s : samples) {
        auto v = static_cast<std::int16_t>(std::lround(s * 32767));
        pcm += static_cast<char>(v & 0xFF);
        pcm += static_cast<char>((v >> 8) & 0xFF);
    }
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + u32(static_cast<std::uint32_t>(36 + pcm.size())) + "WAVEfmt " + u32(16) + u16(1) +
           u16(static_cast<std::uint16_t>(channels)) + u32(static_cast<std::uint32_t>(rate)) +
           u32(static_cast<std::uint32_t>(rate * channels * 2)) + u16(static_cast<std::uint16_t>(channels * 2)) +
           u16(16) + "data" + u32(static_cast<std::uint32_t>(pcm.size())) + pcm;
}

class VorbisTest : public CodecTest {
protected:
    void SetUp() override {
        if (std::system("command -v oggenc >/dev/null 2>&1") != 0) GTEST_SKIP() << "no oggenc (vorbis-tools)";
        for (int i = 0; i < frames; ++i) {
            source.push_back(0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * i / rate)));
            source.push_back(0.25f * static_cast<float>(std::sin(2 * M_PI * 660 * i / rate)));
        }
        std::ofstream(dir / "tone.wav", std::ios::binary) << Wav(2, rate, source);
        const std::string cmd = "oggenc -Q -q 4 -o '" + (dir / "tone.ogg").string() + "' '" +
                                (dir / "tone.wav").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(dir / "tone.ogg", std::ios::binary);
        ogg.assign(std::istreambuf_iterator<char>(in), {});
    }
    static constexpr int rate = 22050, frames = 22050 / 2;  // half a second of stereo
    ardel::testsupport::TempDir tmp{"ogg"};
    fs::path dir = tmp.path();
    std::vector<float> source;
    std::string ogg;
};

TEST_F(VorbisTest, EncodedWavDecodesToItsLayoutLengthAndSound) {
    std::string why;
    auto s = DecodeVorbis(ogg, &why);
    ASSERT_TRUE(s) << why;
    EXPECT_EQ(s->channels, 2);
    EXPECT_EQ(s->frequency, rate);
    ASSERT_EQ(s->data.size(), source.size()) << "Vorbis keeps the exact length";
    double err = 0, energy = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        err += (s->data[i] - source[i]) * (s->data[i] - source[i]);
        energy += source[i] * source[i];
    }
    EXPECT_LT(err / energy, 0.01) << "the tones come back (lossy, but close)";

    auto clip = DecodeAudio("tone", ogg, "tone.ogg");  // as an asset
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->samples(), static_cast<std::size_t>(frames));
}

TEST_F(VorbisTest, LengthLimitsRefuseLongerAudio) {
    const struct {
        const char* what;
        double seconds;
        std::int64_t samples;
        bool decodes;
    } cases[] = {
        {"under both limits", 1, 1 << 20, true},
        {"longer than the duration limit", 0.25, 1 << 20, false},
        {"more samples than the sample limit", 60, frames, false},  // frames * 2 interleaved
        {"exactly the sample limit", 60, 2 * frames, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DecodeLimits limits;
        limits.maxAudioSeconds = c.seconds;
        limits.maxAudioSamples = c.samples;
        SetDecodeLimits(limits);
        std::string why;
        EXPECT_EQ(DecodeVorbis(ogg, &why).has_value(), c.decodes) << why;
        if (!c.decodes) {
            EXPECT_THAT(why, HasSubstr("the audio is longer than"));
        }
    }
}

TEST_F(VorbisTest, DamagedStreamsAreRefusedOrCutShortNeverMore) {
    std::string noHeader = ogg;
    noHeader[30] = static_cast<char>(noHeader[30] ^ 0x55);  // inside the identification header
    std::string why;
    EXPECT_FALSE(DecodeVorbis(noHeader, &why));
    EXPECT_THAT(why, HasSubstr("OGG Vorbis"));
    EXPECT_FALSE(DecodeVorbis("OggS", &why));
    EXPECT_FALSE(DecodeVorbis("", &why));
    EXPECT_THROW(DecodeAudio("x", "OggS not really", "bad.ogg"), AssetError);

    // Cut in the middle of the audio: what is there decodes, nothing more.
    if (auto cut = DecodeVorbis(ogg.substr(0, ogg.size() / 2))) {
        EXPECT_LT(cut->data.size(), source.size());
    }
}

}  // namespace
}  // namespace ardel::engine::codec
