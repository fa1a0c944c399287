// Movie frames drawn through the player's layers and the frame renderer:
// where a layer moved and scaled by its frame transform lands, and the
// `ardel svga render` command writing frames, ranges and a contact sheet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/ardel_process.h"
#include "engine/assets/image_codec.h"
#include "media/svga/svga_snapshot.h"
#include "support/temp_dir.h"
#include "tests/media/svga_movie.h"

namespace ardel::svga {
namespace {

using namespace svgatest;
using engine::render::Rgba8;
using ::testing::HasSubstr;

// Builds a three-frame movie in memory, draws it in two ways and checks exact pixels. One test
// renders in-process through SvgaSnapshot and reduces each image to a pixel count and a bounding
// box. The command tests save the same bytes to a temporary file, run the program as a child
// process and look at its exit code, its output and the PNG files it leaves. Both ways depend on
// pure red for the layer and opaque black for the background, so comparing colours is enough to
// tell where the layer landed.
constexpr Rgba8 kRed{255, 0, 0, 255}, kBlack{0, 0, 0, 255};

// A 32x32 movie with one 4x3 red layer at the top-left corner.
std::string RedLayerMovie() {
    auto movie = Movie(32, 32, 3);
    (*movie.mutable_images())["red"] = SolidPng(4, 3, 255, 0, 0);
    auto& s = AddSprite(movie, "red");
    AddFrame(s, {1, std::array<float, 6>{1, 0, 0, 1, 0, 0}});
    // Twice the size about the layer's top-left corner (its pivot), then
    // tx = 3 pixels right and, with the -2ty term, ty = 4 up the image
    // (world y grows upwards).
    AddFrame(s, {1, std::array<float, 6>{2, 0, 0, 2, 3, 4}});
    // The matrix is the identity, so a drawn layer would put red at the top-left corner. Black
    // there in frame 2 can therefore come only from the zero alpha.
    AddFrame(s, {0, std::array<float, 6>{1, 0, 0, 1, 0, 0}});
    return Pack(movie);
}

struct Box {
    // An empty box: the minima start above any coordinate of a 32-pixel image and the maxima below
    // zero, so the first match sets all four. With no match the values stay as they are, which is
    // what frame 2 expects.
    int n = 0, x0 = 999, y0 = 999, x1 = -1, y1 = -1;
};
Box Covered(const engine::render::Image& img, Rgba8 colour) {
    Box b;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // The match is exact in all four channels, so a blended edge pixel is not counted and
            // lowers n.
            if (img.At(x, y) != colour) continue;
            ++b.n;
            // The bounds are inclusive: a layer 4 pixels wide starting at column 0 gives x1 = 3.
            b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
        }
    }
    return b;
}

TEST(SvgaRender, ALayerLandsWhereItsFrameMatrixPutsIt) {
    SvgaSnapshot snap(RedLayerMovie());
    ASSERT_EQ(snap.width(), 32);
    ASSERT_EQ(snap.height(), 32);
    struct Case {
        int frame;
        Box want;
    };
    // The layer covers world x [0, 4), y [29, 32) (its top-left at the
    // screen's); frame 1 maps it to x [3, 11), y [22, 28): image rows 4..9.
    const Case cases[] = {{0, {12, 0, 0, 3, 2}}, {1, {48, 3, 4, 10, 9}}, {2, {0, 999, 999, -1, -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        Box got = Covered(snap.Render(c.frame), kRed);
        EXPECT_EQ(got.n, c.want.n);
        EXPECT_EQ(got.x0, c.want.x0);
        EXPECT_EQ(got.y0, c.want.y0);
        EXPECT_EQ(got.x1, c.want.x1);
        EXPECT_EQ(got.y1, c.want.y1);
    }
    EXPECT_EQ(snap.Render(2).At(0, 0), kBlack) << "alpha 0 draws nothing";
    // Frames count from 0, so 3 is the first index past the end.
    EXPECT_THROW(snap.Render(3), std::out_of_range);
}

class SvgaRenderCommand : public ::testing::Test {
public:
    SvgaRenderCommand() {
        movie = (dir.path() / "red.svga").string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a command reads it. Binary mode keeps the packed bytes unchanged.
        std::ofstream(movie, std::ios::binary) << RedLayerMovie();
    }
    static std::optional<engine::codec::Image> Png(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return engine::codec::DecodeImage(bytes, 16384);
    }
    testsupport::TempDir dir{"svga-render"};
    std::string movie;
};

TEST_F(SvgaRenderCommand, FrameFramesAndSheet) {
    const auto out = dir.path() / "one.png";
    auto r = ardel_test::RunArdel("svga render " + movie + " --frame 1 " + out.string());
    ASSERT_EQ(r.code, 0) << r.output;
    auto img = Png(out);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 32);
    EXPECT_EQ(img->height, 32);
    // Frame 1's red box starts at column 3, row 4.
    auto px = [&](const engine::codec::Image& i, int x, int y) {
        // Four bytes a pixel, rows from the top without gaps: (3, 4) in a 32-pixel-wide image
        // starts at byte (4 * 32 + 3) * 4 = 524.
        const auto* p = &i.rgba[static_cast<std::size_t>((y * i.width + x) * 4)];
        return Rgba8{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(px(*img, 3, 4), kRed);
    // Together with the red pixel beside it, this fixes the left edge at column 3.
    EXPECT_EQ(px(*img, 2, 4), kBlack);

    const auto frames = dir.path() / "frames";
    // Both ends of the range are included, so 0-2 gives three files. The test does not create the
    // folder itself.
    r = ardel_test::RunArdel("svga render " + movie + " --frames 0-2 " + frames.string());
    ASSERT_EQ(r.code, 0) << r.output;
    for (const char* name : {"frame_0000.png", "frame_0001.png", "frame_0002.png"}) {
        EXPECT_TRUE(std::filesystem::exists(frames / name)) << name;
    }
    auto first = Png(frames / "frame_0000.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(px(*first, 0, 0), kRed);

    const auto sheet = dir.path() / "sheet.png";
    r = ardel_test::RunArdel("svga render " + movie + " --sheet " + sheet.string() + " --columns 3");
    ASSERT_EQ(r.code, 0) << r.output;
    auto s = Png(sheet);
    ASSERT_TRUE(s);
    // Three 32-pixel cells in one row with no gap: 3 * 32 = 96, and the cells start at columns 0,
    // 32 and 64.
    EXPECT_EQ(s->width, 96);
    EXPECT_EQ(s->height, 32);
    EXPECT_EQ(px(*s, 0, 0), kRed) << "frame 0 in the first cell";
    EXPECT_EQ(px(*s, 32 + 3, 4), kRed) << "frame 1 in the second";
    EXPECT_EQ(px(*s, 64, 0), kBlack) << "frame 2 is transparent";
}

TEST_F(SvgaRenderCommand, BadRequestsAreErrors) {
    struct Case {
        std::string args;
        int code;
        const char* message;
    };
    const std::string fixtures = std::string(ARDEL_BINARY_DIR) + "/tests/media/fixtures/";
    // The last row expects exit code 1 where the others expect 2, so the code is compared as well
    // as the message.
    const Case cases[] = {
        {movie + " --frame 3 " + (dir.path() / "x.png").string(), 2, "frame 3 is not in the movie"},
        {movie + " --frames 2-1 " + dir.path().string(), 2, "the range is empty"},
        {movie + " --frames 1to2 " + dir.path().string(), 2, "a range A-B"},
        {movie + " --frame 0", 2, "give the output"},
        {movie + " " + (dir.path() / "x.png").string(), 2, "give one of"},
        {fixtures + "not_deflate.svga --frame 0 " + (dir.path() / "x.png").string(), 2, "invalid DEFLATE"},
        {fixtures + "movie.svga --frame 0 " + (dir.path() / "x.png").string(), 1, "'missing'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = ardel_test::RunArdel("svga render " + c.args);
        EXPECT_EQ(r.code, c.code) << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace ardel::svga
