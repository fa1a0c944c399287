// The decode budget of one movie: small files that would allocate without
// bound (huge images, millions of sprites or frame records, a frame count
// no sheet can lay out) or carry values that break arithmetic (a negative
// frame count, a view box of -1e30) are refused with the limit named,
// before anything big is allocated.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ardel_process.h"
#include "engine/assets/image_codec.h"
#include "media/svga/svga_reader.h"
#include "media/svga/svga_snapshot.h"
#include "support/temp_dir.h"
#include "tests/media/svga_movie.h"

namespace ardel::svga {
namespace {

using namespace svgatest;
using ::testing::HasSubstr;

struct LimitsGuard {
    SvgaLimits saved = SvgaReader::Limits();
    ~LimitsGuard() { SvgaReader::SetLimits(saved); }
};

// A PNG header declaring w x h, with nothing to decode behind it.
std::string PngHeader(std::uint32_t w, std::uint32_t h) {
    std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (std::uint32_t v : {w, h}) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
    }
    return out + std::string("\x08\x06\0\0\0", 5);
}

// `count` copies of an empty length-delimited field `field`.
std::string Repeated(int field, int count) {
    std::string one{static_cast<char>(field << 3 | 2), '\0'};
    std::string out;
    out.reserve(one.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out += one;
    return out;
}

std::string Varint(std::uint64_t v) {
    std::string out;
    while (v >= 0x80) {
        out.push_back(static_cast<char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
    return out;
}

std::string Params(float w, float h, int frames) {
    Svga::MovieEntity m = Movie(w, h, frames);
    return m.SerializeAsString();
}

TEST(SvgaBudget, HostileMoviesAreRefusedWithTheLimitNamed) {
    struct Case {
        const char* name;
        std::string content;  // the inflated MovieEntity
        const char* message;
    };
    Svga::MovieEntity huge = Movie(10, 10, 1);
    for (int i = 0; i < 16; ++i) (*huge.mutable_images())["i" + std::to_string(i)] = PngHeader(8192, 8192);
    Svga::MovieEntity wide = Movie(10, 10, 1);
    (*wide.mutable_images())["w"] = PngHeader(0xffffffffu, 0xffffffffu);
    const std::string frames = Repeated(2, 2'000'000);
    const Case cases[] = {
        {"16 images of 8192x8192", huge.SerializeAsString(), "more than 67108864 pixels (the limit maxSvgaPixels)"},
        {"an image of 2^32-1 a side", wide.SerializeAsString(), "the limit maxSvgaPixels"},
        {"2 million sprites", Params(10, 10, 1) + Repeated(4, 2'000'000), "more than 4096 sprites (the limit maxSvgaSprites)"},
        {"2 million frame records", Params(10, 10, 1) + "\x22" + Varint(frames.size()) + frames,
         "more than 1048576 frame records (the limit maxSvgaFrameWork)"},
        {"268 million frames", Params(1, 1, 268'435'456), "(the limit maxSvgaFrameWork)"},
        {"INT_MIN frames", Params(1, 1, INT_MIN), "frame count -2147483648 is negative"},
        {"a view box of -1e30", Params(-1e30f, 5, 1), "is not a size"},
        {"a view box of NaN", Params(std::nanf(""), 5, 1), "is not a size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            SvgaReader::Parse(c.content);
            ADD_FAILURE() << "parsed";
        } catch (const SvgaError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        // Through the player, from the file's bytes.
        EXPECT_THROW(SvgaSnapshot snap(Pack(c.content)), SvgaError);
    }
}

TEST(SvgaBudget, DecodedPixelsCountWhateverTheFormat) {
    LimitsGuard guard;
    // JPEG images declare nothing the reader peeks at: what they decode to counts.
    Svga::MovieEntity movie = Movie(8, 8, 1);
    std::vector<std::uint8_t> grey(8 * 8 * 4, 128);
    (*movie.mutable_images())["a"] = engine::codec::EncodeJPG(8, 8, grey.data(), 90);
    (*movie.mutable_images())["b"] = engine::codec::EncodeJPG(8, 8, grey.data(), 90);
    AddFrame(AddSprite(movie, "a"), {1, std::nullopt});
    SvgaReader::SetLimits({127, 10, 10});
    try {
        SvgaSnapshot snap(Pack(movie));
        ADD_FAILURE() << "loaded";
    } catch (const SvgaError& e) {
        EXPECT_THAT(e.what(), HasSubstr("more than 127 pixels"));
    }
    SvgaReader::SetLimits({128, 10, 10});  // exactly the two images
    SvgaSnapshot snap(Pack(movie));
    EXPECT_EQ(snap.frameCount(), 1);
    EXPECT_THROW(SvgaReader::SetLimits({0, 1, 1}), std::invalid_argument);
}

TEST(SvgaBudget, ASheetRefusesMoreFramesThanItLaysOut) {
    SvgaSnapshot snap(Pack(Movie(1, 1, 5000)));
    try {
        snap.Sheet(0, snap.frameCount() - 1);
        ADD_FAILURE() << "laid out";
    } catch (const std::invalid_argument& e) {
        EXPECT_THAT(e.what(), HasSubstr("at most 4096 frames, not 5000"));
    }
    // The widest range an int holds is refused, not overflowed.
    EXPECT_THROW(snap.Sheet(0, INT_MAX), std::invalid_argument);
    EXPECT_EQ(snap.Sheet(0, 3, 2).width(), 2);

    testsupport::TempDir dir("svga-budget");
    const auto file = dir.path() / "long.svga";
    std::ofstream(file, std::ios::binary) << Pack(Movie(1, 1, 5000));
    auto r = ardel_test::RunArdel("svga render " + file.string() + " --sheet " + (dir.path() / "s.png").string());
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_THAT(r.output, HasSubstr("at most 4096 frames"));
    // A 268-million-frame movie ends at once with the limit named.
    std::ofstream(file, std::ios::binary) << Pack(Params(1, 1, 268'435'456));
    r = ardel_test::RunArdel("svga render " + file.string() + " --sheet " + (dir.path() / "s.png").string());
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_THAT(r.output, HasSubstr("maxSvgaFrameWork"));
    // The limit is the user's to raise, on the svga tools too.
    std::ofstream(file, std::ios::binary) << Pack(Params(1, 1, 2000));
    r = ardel_test::RunArdel("svga info " + file.string() + " --max-svga-frame-work 1999");
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_THAT(r.output, HasSubstr("more than 1999 (the limit maxSvgaFrameWork)"));
    r = ardel_test::RunArdel("svga info " + file.string() + " --max-svga-frame-work 2000");
    EXPECT_EQ(r.code, 0) << r.output;
    r = ardel_test::RunArdel("lua --max-svga-sprites 2 -e \"print('sprites ' .. CS.Application.maxSvgaSprites)\"");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("sprites 2"));
    r = ardel_test::RunArdel("lua --max-svga-frame-work 0 -e \"print(1)\"");
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_THAT(r.output, HasSubstr("--max-svga-frame-work must be 1 or more"));
}

}  // namespace
}  // namespace ardel::svga
