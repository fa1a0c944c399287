// The GIF decoder on files written by giflib's encoder: composition with the
// disposal methods and transparency, delays and their minimum, the loop
// block, interlaced frames, scaling to a width, damaged files and the limit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/gif_codec.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "tests/support/gif_writer.h"

namespace ardel::engine {
namespace {

using testsupport::GifFrameDesc;
using testsupport::GifDesc;
using testsupport::SolidFrame;
using testsupport::WriteGif;
using Px = std::array<std::uint8_t, 4>;

// Channels are in the order red, green, blue, alpha, as GetPixel returns them. The clear value has
// zero colour as well as zero alpha, and the comparisons are exact.
constexpr Px kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kClear{0, 0, 0, 0};

// Gives a screen without frames whose palette the tests address by index: 0 is red, 1 green, 2
// blue and 3 white.
GifDesc Screen(int w, int h) {
    GifDesc g;
    g.width = w;
    g.height = h;
    g.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    return g;
}

// The check is non-fatal because a gtest ASSERT cannot be used in a function that returns a value.
// A failed decode is reported with its reason and gives an image without frames.
GifImage MustDecode(const std::string& bytes, GifDecodeOptions options = {}) {
    std::string why;
    auto gif = DecodeGif(bytes, options, &why);
    EXPECT_TRUE(gif) << why;
    return gif ? std::move(*gif) : GifImage{};
}

// Red screen, then a green 2x1 patch at (1,0) with the given disposal, then
// a blue pixel at (0,1): what the third frame shows at (1,0) depends on how
// the second was disposed of.
TEST(GifCodecTest, DisposalMethodsDecideWhatTheNextFrameStartsFrom) {
    struct Case {
        int disposal;
        Px atPatch;
        const char* what;
    };
    const Case cases[] = {
        {DISPOSAL_UNSPECIFIED, kGreen, "unspecified keeps"},
        {DISPOSE_DO_NOT, kGreen, "keep"},
        {DISPOSE_BACKGROUND, kClear, "background clears to transparent"},
        {DISPOSE_PREVIOUS, kRed, "previous restores what was under it"},
    };
    for (const auto& c : cases) {
        GifDesc g = Screen(4, 2);
        g.frames.push_back(SolidFrame(g, 0));
        // The patch covers (1,0) and (2,0) on the top row, leaving red pixels on both sides of it
        // for comparison.
        GifFrameDesc patch;
        patch.left = 1;
        patch.width = 2;
        patch.height = 1;
        patch.indices = {1, 1};
        patch.disposal = c.disposal;
        g.frames.push_back(patch);
        // The third frame touches the lower row alone, so what shows at the patch comes from the
        // disposal of the second frame and from nothing drawn later.
        GifFrameDesc dot;
        dot.top = 1;
        dot.width = dot.height = 1;
        dot.indices = {2};
        g.frames.push_back(dot);
        auto gif = MustDecode(WriteGif(g));
        ASSERT_EQ(gif.frames.size(), 3u) << c.what;
        // Disposal takes effect after a frame has been shown, so the patch is green in its own
        // frame in every row of the table.
        EXPECT_EQ(gif.frames[1].texture->GetPixel(1, 0), kGreen) << c.what;
        EXPECT_EQ(gif.frames[2].texture->GetPixel(1, 0), c.atPatch) << c.what;
        EXPECT_EQ(gif.frames[2].texture->GetPixel(2, 0), c.atPatch) << c.what;
        // Disposing to the background clears the rectangle of the frame, not the whole screen, so
        // (3,0) stays red.
        EXPECT_EQ(gif.frames[2].texture->GetPixel(3, 0), kRed) << c.what << ": outside the patch";
        EXPECT_EQ(gif.frames[2].texture->GetPixel(0, 1), kBlue) << c.what;
        EXPECT_EQ(gif.frames[0].texture->GetPixel(1, 0), kRed) << c.what << ": earlier frames are their own textures";
    }
}

TEST(GifCodecTest, TransparentIndexAndIndicesPastThePaletteLeaveThePixelUnder) {
    GifDesc g = Screen(4, 1);
    // The red frame below makes a skipped pixel recognisable: of the indices 3, 1, 3 and 200, just
    // the second changes its pixel, which gives red, green, red, red.
    g.frames.push_back(SolidFrame(g, 0));
    GifFrameDesc over;
    over.width = 4;
    over.height = 1;
    over.indices = {3, 1, 3, 200};  // 3 is transparent; 200 is past the 4-colour table
    over.transparent = 3;
    g.frames.push_back(over);
    auto gif = MustDecode(WriteGif(g));
    ASSERT_EQ(gif.frames.size(), 2u);
    const auto& t = *gif.frames[1].texture;
    EXPECT_EQ(t.GetPixel(0, 0), kRed);
    EXPECT_EQ(t.GetPixel(1, 0), kGreen);
    EXPECT_EQ(t.GetPixel(2, 0), kRed);
    EXPECT_EQ(t.GetPixel(3, 0), kRed);

    // On the first frame, nothing under it: transparent.
    GifDesc first = Screen(2, 1);
    GifFrameDesc f;
    f.width = 2;
    f.height = 1;
    f.indices = {0, 3};
    f.transparent = 3;
    first.frames.push_back(f);
    auto one = MustDecode(WriteGif(first));
    EXPECT_EQ(one.frames[0].texture->GetPixel(1, 0), kClear);
}

TEST(GifCodecTest, FramesReachingPastTheScreenAreClippedAndLocalPalettesUsed) {
    GifDesc g = Screen(3, 3);
    GifFrameDesc f;
    // The 3x3 frame starts at (2,2) and reaches column and row 4, while the screen ends at 2. One
    // pixel of its nine is visible.
    f.left = 2;
    f.top = 2;
    f.width = 3;
    f.height = 3;
    f.indices.assign(9, 1);
    // Index 1 is green in the screen's palette and 10, 20, 30 here, so the colour tells which of
    // the two tables was used.
    f.localPalette = {{9, 9, 9}, {10, 20, 30}};
    g.frames.push_back(f);
    auto gif = MustDecode(WriteGif(g));
    ASSERT_EQ(gif.frames.size(), 1u);
    // The screen keeps its size of 3 and is not widened to hold the frame.
    EXPECT_EQ(gif.width, 3);
    EXPECT_EQ(gif.frames[0].texture->GetPixel(2, 2), (Px{10, 20, 30, 255}));
    EXPECT_EQ(gif.frames[0].texture->GetPixel(1, 1), kClear);
}

TEST(GifCodecTest, DelaysHaveAMinimumForZeroAndOneHundredth) {
    struct Case {
        int hundredths;
        bool control;
        float seconds;
    };
    // The minimum replaces delays of 0 and 1 and nothing above them: 2 stays 0.02 s. The last row
    // turns control off and expects the same result as a delay of 0.
    const Case cases[] = {{0, true, kGifMinDelay}, {1, true, kGifMinDelay}, {2, true, 0.02f},
                          {7, true, 0.07f},        {150, true, 1.5f},       {0, false, kGifMinDelay}};
    GifDesc g = Screen(1, 1);
    for (const auto& c : cases) {
        g.frames.push_back(SolidFrame(g, 0, c.hundredths));
        g.frames.back().control = c.control;
    }
    auto gif = MustDecode(WriteGif(g));
    ASSERT_EQ(gif.frames.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_FLOAT_EQ(gif.frames[i].delay, cases[i].seconds) << "frame " << i;
        // The value from the file is kept beside the adjusted one, so a frame with 1 reports the
        // minimum in seconds but still 1 here.
        EXPECT_EQ(gif.delayHundredths[i], cases[i].hundredths) << "frame " << i;
    }
}

TEST(GifCodecTest, LoopCountComesFromTheNetscapeBlock) {
    struct Case {
        std::optional<int> block;
        int loopCount;
    };
    // Without a block the animation plays once, so the count is 1. A stored 0 is passed on as 0,
    // which by GIF convention means endless repetition, and must not be confused with a missing
    // block.
    for (const Case& c : {Case{std::nullopt, 1}, Case{0, 0}, Case{2, 2}, Case{1000, 1000}}) {
        GifDesc g = Screen(1, 1);
        g.loop = c.block;
        g.frames.push_back(SolidFrame(g, 0));
        g.frames.push_back(SolidFrame(g, 1));
        // The -1 in the message marks the row without a loop block.
        EXPECT_EQ(MustDecode(WriteGif(g)).loopCount, c.loopCount) << (c.block ? *c.block : -1);
    }
}

TEST(GifCodecTest, InterlacedRowsLandInTheirPlaces) {
    // Eleven rows give all four interlace passes something to do: rows 0 and 8, then 4, then 2, 6
    // and 10, then the odd ones. The red value is twenty times the row, at most 200, so a
    // misplaced row shows in its colour.
    GifDesc g = Screen(1, 11);
    g.palette.clear();
    for (int i = 0; i < 11; ++i) g.palette.push_back({static_cast<std::uint8_t>(i * 20), 0, 0});
    GifFrameDesc f;
    f.width = 1;
    f.height = 11;
    f.interlace = true;
    // The indices are listed from top to bottom, and the decoded picture must have them in that
    // same order.
    for (int y = 0; y < 11; ++y) f.indices.push_back(static_cast<std::uint8_t>(y));
    g.frames.push_back(f);
    auto gif = MustDecode(WriteGif(g));
    ASSERT_EQ(gif.frames.size(), 1u);
    for (int y = 0; y < 11; ++y) EXPECT_EQ(gif.frames[0].texture->GetPixel(0, y)[0], y * 20) << "row " << y;
}

TEST(GifCodecTest, ScalesDownToAWidthNeverUpAndSetsTheSamplingModes) {
    GifDesc g = Screen(8, 4);
    GifFrameDesc f;
    f.width = 8;
    f.height = 4;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) f.indices.push_back(x < 4 ? 0 : 2);  // left half red, right half blue
    }
    g.frames.push_back(f);
    const std::string bytes = WriteGif(g);

    GifDecodeOptions half;
    // Halving 8x4 gives 4x2, where each result pixel covers a 2x2 block of one colour. The corners
    // can therefore be compared with pure red and blue.
    half.width = 4;
    half.filterMode = FilterMode::Point;
    half.wrapMode = TextureWrapMode::Repeat;
    auto small = MustDecode(bytes, half);
    EXPECT_EQ(small.width, 4);
    EXPECT_EQ(small.height, 2);
    // The width stored in the file stays available after scaling.
    EXPECT_EQ(small.fileWidth, 8);
    const auto& t = *small.frames[0].texture;
    EXPECT_EQ(t.width(), 4);
    EXPECT_EQ(t.height(), 2);
    EXPECT_EQ(t.GetPixel(0, 0), kRed);
    EXPECT_EQ(t.GetPixel(3, 1), kBlue);
    EXPECT_EQ(t.filterMode(), FilterMode::Point);
    EXPECT_EQ(t.wrapMode(), TextureWrapMode::Repeat);

    GifDecodeOptions third;
    third.width = 3;  // the middle pixel covers both halves: averaged
    auto odd = MustDecode(bytes, third);
    // The height follows the width: 4 * 3 / 8 is 1.5, which becomes 2.
    EXPECT_EQ(odd.height, 2);
    const Px mid = odd.frames[0].texture->GetPixel(1, 0);
    // The middle pixel spans source columns 2.67 to 5.33 and so takes in both colours. The test
    // asks for some of each and full opacity, and leaves the exact mixture open.
    EXPECT_GT(mid[0], 0);
    EXPECT_GT(mid[2], 0);
    EXPECT_EQ(mid[3], 255);

    GifDecodeOptions wide;
    wide.width = 100;
    // A requested width of 100 is above the file's 8, so the picture keeps its own size.
    EXPECT_EQ(MustDecode(bytes, wide).width, 8);
    EXPECT_EQ(MustDecode(bytes).frames[0].texture->filterMode(), FilterMode::Bilinear);
}

// Gives 6x5 frames that alternate between the two disposals that change the canvas. The colour
// index cycles through 0 to 3 and 3 is transparent, so the fourth frame draws nothing. Damaged
// copies of such a file reach the restoring and clearing steps as well as plain drawing.
GifDesc Animated(int frames) {
    GifDesc g = Screen(6, 5);
    g.loop = 0;
    for (int i = 0; i < frames; ++i) {
        GifFrameDesc f = SolidFrame(g, static_cast<std::uint8_t>(i % 4), 5);
        f.disposal = i % 2 ? DISPOSE_BACKGROUND : DISPOSE_PREVIOUS;
        f.transparent = 3;
        g.frames.push_back(f);
    }
    return g;
}

TEST(GifCodecTest, DamagedFilesAreErrorsNeverCrashes) {
    const std::string good = WriteGif(Animated(4));
    std::string why;
    EXPECT_FALSE(DecodeGif("", {}, &why));
    EXPECT_FALSE(why.empty());
    // The reason is optional, so a failure must also work with a null pointer for it.
    EXPECT_FALSE(DecodeGif("GIF89a", {}, nullptr));
    EXPECT_FALSE(DecodeGif("\x89PNG\r\n\x1a\n not a gif", {}, &why));
    // The screen alone, no frames.
    GifDesc empty = Screen(2, 2);
    EXPECT_FALSE(DecodeGif(WriteGif(empty), {}, &why));
    EXPECT_EQ(why, "GIF has no frames");

    // Every cut of the file: an error, or the whole frames before the cut.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // The view refers to the intact bytes without copying them. The loop ends one byte short
        // of the full length, so each input here is really cut.
        auto gif = DecodeGif(std::string_view(good).substr(0, n), {}, nullptr);
        if (gif) {
            EXPECT_LE(gif->frames.size(), 4u) << "cut at " << n;
        }
    }
    // Bytes changed at random: whatever comes out stays inside its textures.
    std::mt19937 rng(15);
    // The generator has a fixed seed, so the same 400 damaged files come up in each run and a
    // failure can be repeated.
    for (int round = 0; round < 400; ++round) {
        std::string bad = good;
        for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = static_cast<char>(rng());
        auto gif = DecodeGif(bad, {}, nullptr);
        // A refusal is an acceptable result for damaged bytes; the size check applies to what was
        // accepted.
        if (!gif) continue;
        for (const auto& f : gif->frames) {
            // Damage may have changed the screen size, so the expected length comes from the
            // decoded size and not from 6x5. The factors are widened before multiplying, which
            // avoids overflow in int.
            ASSERT_EQ(f.texture->GetRawTextureData().size(),
                      static_cast<std::size_t>(gif->width) * static_cast<std::size_t>(gif->height) * 4);
        }
    }
}

TEST(GifCodecTest, AFileCutAfterItsLastFrameKeepsItsFrames) {
    std::string bytes = WriteGif(Animated(3));
    // Makes sure that the byte removed next is the trailer and not part of the last frame.
    ASSERT_EQ(bytes.back(), ';');
    bytes.pop_back();  // no trailer
    EXPECT_EQ(MustDecode(bytes).frames.size(), 3u);
}

TEST(GifCodecTest, FramesTimesPixelsAreCappedBySetting) {
    // The limits are kept outside the decode call and would affect later tests, so they are put
    // back at the end. The checks in between are non-fatal, so a failing one does not skip that.
    const auto saved = GetGifLimits();
    const std::string bytes = WriteGif(Animated(4));  // 4 frames of 6x5
    std::string why;
    // Four frames of 30 pixels make 120. A limit of 120 accepts the file and 119 refuses it, so
    // the limit itself is still allowed.
    SetGifLimits({4 * 30});
    EXPECT_TRUE(DecodeGif(bytes, {}, &why)) << why;
    SetGifLimits({4 * 30 - 1});
    EXPECT_FALSE(DecodeGif(bytes, {}, &why));
    EXPECT_NE(why.find("pixel limit"), std::string::npos) << why;
    // Scaled frames count at their scaled size.
    GifDecodeOptions half;
    half.width = 3;
    // At width 3 the height is 5 * 3 / 6 = 2.5, rounded to 3. The four frames then count 36 pixels
    // and fit, although they would count 120 at full size.
    SetGifLimits({4 * 3 * 3});
    EXPECT_TRUE(DecodeGif(bytes, half, &why)) << why;
    SetGifLimits({10});
    EXPECT_FALSE(DecodeGif(bytes, {}, &why));
    SetGifLimits(saved);
}

// One 65535x65535 frame on a 1x1 screen: the frame's area counts, so the
// file is refused before its lines are decoded; a frame that fits the
// screen is unaffected.
TEST(GifCodecTest, AFrameLargerThanTheScreenCountsItsArea) {
    // Builds the file by hand so that the frame's size can disagree with its data. Lengths are
    // passed to the string constructors because the bytes contain zeros, at which a plain literal
    // would end.
    auto file = [](int w, int h) {
        std::string g("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
        g += std::string("\xff\x00\x00\x00\x00\x00", 6);  // two colours
        g += std::string("\x2c\x00\x00\x00\x00", 5);
        // GIF stores sizes with the low byte first, so 65535 is written as FF FF.
        g += {static_cast<char>(w & 0xff), static_cast<char>(w >> 8), static_cast<char>(h & 0xff), static_cast<char>(h >> 8)};
        g += std::string("\x00\x02\x02\x44\x01\x00\x3b", 7);  // LZW: one pixel of colour 0
        return g;
    };
    std::string why;
    // The file has just 35 bytes but claims 65535 * 65535 = 4294836225 pixels. That product does
    // not fit in a signed 32-bit number either.
    EXPECT_FALSE(DecodeGif(file(65535, 65535), {}, &why));
    // The message contains the limit in force, so this check depends on the previous test having
    // restored it.
    EXPECT_NE(why.find("pixel limit of 67108864 (frame 0 is 65535x65535)"), std::string::npos) << why;
    const auto one = MustDecode(file(1, 1));
    ASSERT_EQ(one.frames.size(), 1u);
    EXPECT_EQ(one.frames[0].texture->GetPixel(0, 0), (Px{255, 0, 0, 255}));
}

TEST(GifCodecTest, TheDecodeTaskCallsBackOnceWithFramesOrNone) {
    struct Got {
        int calls = 0;
        bool frames = false;
        // The start value -1 is none of the expected results, so a value that was not delivered
        // cannot pass for a loop count of 0.
        int loops = -1, w = -1, h = -1;
    };
    Engine engine(std::make_unique<FixedClock>(0.02));
    struct Owner : Component {};
    auto* owner = engine.CreateObject("owner")->AddComponent<Owner>();
    auto run = [&](const std::string& bytes) {
        Got got;
        // The callback writes to a local of run by reference, so the task has to finish within the
        // Ticks below, before run returns.
        owner->StartTask(DecodeGifTask(bytes, {}, [&got](const std::vector<GifFrame>* f, int loops, int w, int h) {
            ++got.calls;
            // The frames arrive as a pointer, which is tested before use because a failed decode
            // has none to give.
            got.frames = f && f->size() == 4;
            got.loops = loops, got.w = w, got.h = h;
        }));
        for (int i = 0; i < 3; ++i) engine.Tick();
        return got;
    };
    Got ok = run(WriteGif(Animated(4)));
    EXPECT_EQ(ok.calls, 1);
    EXPECT_TRUE(ok.frames);
    EXPECT_EQ(ok.loops, 0);
    EXPECT_EQ(ok.w, 6);
    EXPECT_EQ(ok.h, 5);
    Got bad = run("not a gif");
    // A failed decode must still call back, once, so a caller waiting for the result is not left
    // waiting.
    EXPECT_EQ(bad.calls, 1);
    EXPECT_FALSE(bad.frames);
}

}  // namespace
}  // namespace ardel::engine
