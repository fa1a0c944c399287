// The demo's tween strip in pictures (fixed 1/60 s frames, the demo's own
// input script): before any click the bar is empty and the button full
// size; at frame 184 the first click's bar tween is well under way and the
// held second press has shrunk the button (UIButtonScale).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ardel_process.h"
#include "engine/assets/image_codec.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ardel_test::RunArdel;

struct Rgb {
    int r, g, b;
};

class TweenDemoSnapshotTest : public ::testing::Test {
public:
    std::optional<ardel::engine::codec::Image> Load(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ardel::engine::codec::DecodeImage(ss.str(), 1 << 14);
    }
    // (x, y) with y from the top, as the picture is read.
    static Rgb At(const ardel::engine::codec::Image& img, int x, int y) {
        auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) * 4;
        return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
    }
    ardel::testsupport::TempDir tmp{"tween-demo"};
    fs::path dir = tmp.path();
};

TEST_F(TweenDemoSnapshotTest, BarGrowsAndPressedButtonShrinks) {
    const std::string demo = std::string(ARDEL_SOURCE_DIR) + "/examples/demo";
    auto r = RunArdel("run " + demo + " --frames 186 --data " + (dir / "data").string() + " --input " + demo +
                      "/input/click.json --snapshot 169:" + (dir / "before.png").string() + " --snapshot 184:" +
                      (dir / "during.png").string());
    ASSERT_EQ(r.code, 0) << r.output;
    auto before = Load(dir / "before.png");
    auto during = Load(dir / "during.png");
    ASSERT_TRUE(before && during);
    const Rgb track{0x2a, 0x31, 0x42}, strip{0x14, 0x1a, 0x26}, button{0xd6, 0x5a, 0x3d};
    auto same = [](Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 6; };
    auto show = [](Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); };

    // Before: an empty track, the button reaching its full left edge (x 350).
    EXPECT_TRUE(same(At(*before, 560, 670), track)) << show(At(*before, 560, 670));
    EXPECT_TRUE(same(At(*before, 353, 680), button)) << show(At(*before, 353, 680));

    // During: the bar (green) past x 560 but short of the track's end, in
    // the colour it is tweening to; the button pulled in from its edges.
    const Rgb bar = At(*during, 560, 670);
    EXPECT_GT(bar.g, 150) << show(bar);
    EXPECT_GT(bar.g, bar.r + 60) << show(bar);
    EXPECT_TRUE(same(At(*during, 915, 670), track)) << show(At(*during, 915, 670));
    EXPECT_TRUE(same(At(*during, 353, 680), strip)) << show(At(*during, 353, 680));
    EXPECT_TRUE(same(At(*during, 430, 641), strip)) << show(At(*during, 430, 641));
    const Rgb centre = At(*during, 380, 690);
    EXPECT_GT(centre.r, centre.g + 60) << show(centre);
}

}  // namespace
