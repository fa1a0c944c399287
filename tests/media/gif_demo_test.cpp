// The demo's GIF view as a user sees it: two snapshots of the demo a tenth
// of a second apart show the GIF's fixed centre and background, its orange
// dot at different places (it animates), and the loading indicator beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "app/ardel_process.h"
#include "engine/assets/image_codec.h"
#include "support/temp_dir.h"

namespace {

using ardel_test::RunArdel;
using Image = ardel::engine::codec::Image;

Image ReadPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto img = ardel::engine::codec::DecodeImage(bytes, 1 << 14);
    EXPECT_TRUE(img) << path;
    return img ? std::move(*img) : Image{};
}

struct Px {
    int r, g, b;
};
Px At(const Image& img, int x, int y) {  // y from the top, as in the picture
    const auto* p = &img.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) * 4];
    return {p[0], p[1], p[2]};
}
bool Orange(Px p) { return p.r > 200 && p.g > 90 && p.g < 170 && p.b < 60; }

// Orange pixels inside [x0, x1) x [y0, y1).
std::set<std::pair<int, int>> OrangeIn(const Image& img, int x0, int y0, int x1, int y1) {
    std::set<std::pair<int, int>> out;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (Orange(At(img, x, y))) out.insert({x, y});
        }
    }
    return out;
}

TEST(GifDemo, TheGifViewAnimatesInItsRegion) {
    ardel::testsupport::TempDir dir("gif-demo");
    const std::string a = (dir.path() / "a.png").string(), b = (dir.path() / "b.png").string();
    auto r = RunArdel("run " + std::string(ARDEL_SOURCE_DIR) + "/examples/demo --frames 40 --strict --data " +
                      (dir.path() / "data").string() + " --snapshot 30:" + a + " --snapshot 36:" + b);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("[GifDemo]loaded http://demo.invalid/gif/spinner.gif: 8 frames of 24x24"), std::string::npos)
        << r.output;
    const Image first = ReadPng(a), later = ReadPng(b);
    ASSERT_EQ(first.width, 1280);
    ASSERT_EQ(later.height, 720);
    // The view covers x 30..170, y 230..370: the GIF's white centre and navy ground.
    for (const Image* img : {&first, &later}) {
        const Px centre = At(*img, 100, 300);
        EXPECT_GT(centre.r, 240);
        EXPECT_GT(centre.b, 240);
        const Px ground = At(*img, 36, 236);
        EXPECT_NEAR(ground.r, 0x10, 8);
        EXPECT_NEAR(ground.b, 0x40, 8);
    }
    const auto dotA = OrangeIn(first, 30, 230, 170, 370);
    const auto dotB = OrangeIn(later, 30, 230, 170, 370);
    EXPECT_GT(dotA.size(), 100u) << "one dot of the ring is lit";
    EXPECT_GT(dotB.size(), 100u);
    EXPECT_NE(dotA, dotB) << "the lit dot moved: the GIF plays";
    // The loading indicator (x 190..238, y 230..278) loops the same picture.
    EXPECT_FALSE(OrangeIn(first, 190, 230, 238, 278).empty());
    // Nothing orange in the gaps around the demo's GIF region (the pieces
    // above and below it have orange of their own).
    EXPECT_TRUE(OrangeIn(first, 0, 202, 340, 218).empty());
    EXPECT_TRUE(OrangeIn(first, 0, 382, 340, 398).empty());
    EXPECT_TRUE(OrangeIn(first, 322, 218, 338, 382).empty());
}

}  // namespace
