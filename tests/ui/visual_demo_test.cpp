// The demo's sprite animations and pager as drawn: `ardel run` of a copy of
// the demo on the fixed frame clock, with its input script, and the pixels
// of its snapshots: early (a hidden input label), before the drags (page 1, a diagonal gradient), between
// them (page 2, a vertical one), after both (page 3) with its button held
// down, and after the release.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/ardel_process.h"
#include "engine/assets/image_codec.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Rgb = std::array<int, 3>;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // (x, y) from the top-left, as the PNG is stored.
    Rgb At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

std::optional<Picture> Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto img = ardel::engine::codec::DecodeImage(ss.str(), 1 << 14);
    if (!img) return std::nullopt;
    return Picture{img->width, img->height, std::move(img->rgba)};
}

bool Near(Rgb a, Rgb b, int tolerance) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[static_cast<std::size_t>(i)] - b[static_cast<std::size_t>(i)]) > tolerance) return false;
    }
    return true;
}

std::string Show(Rgb c) { return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]); }

// The lit dot of the spinner sprites: 8 positions round a 48 px sprite
// whose top-left is at (left, top) on the screen; -1 when none or several.
int LitDot(const Picture& p, int left, int top) {
    int lit = -1;
    for (int k = 0; k < 8; ++k) {
        const double a = 2 * M_PI * k / 8 - M_PI / 2;
        const int x = left + static_cast<int>(std::lround(24 + 16 * std::cos(a)));
        const int y = top + static_cast<int>(std::lround(24 + 16 * std::sin(a)));
        if (Near(p.At(x, y), {255, 210, 40}, 8)) {
            if (lit != -1) return -1;
            lit = k;
        } else if (!Near(p.At(x, y), {60, 80, 120}, 8)) {
            return -1;
        }
    }
    return lit;
}

class VisualDemoTest : public ::testing::Test {
public:
    VisualDemoTest() {
        fs::copy(fs::path(ARDEL_SOURCE_DIR) / "examples/demo", dir / "demo", fs::copy_options::recursive);
        fs::remove_all(dir / "demo/Resources/LuaScripts");
        fs::remove_all(dir / "demo/package");
    }
    ardel::testsupport::TempDir tmp{"visual-demo"};
    fs::path dir = tmp.path();
};

TEST_F(VisualDemoTest, SpritesStepAndThePagerSnapsToEachPageWithItsGradient) {
    const std::string demo = (dir / "demo").string();
    auto built = ardel_test::RunArdel("build " + demo);
    ASSERT_EQ(built.code, 0) << built.output;
    std::string shots;
    for (int frame : {40, 98, 116, 133, 136}) shots += " --snapshot " + std::to_string(frame) + ":" + (dir / (std::to_string(frame) + ".png")).string();
    auto run = ardel_test::RunArdel("run " + demo + " --frames 136 --data " + (dir / "data").string() + " --input " + demo +
                                    "/input/click.json" + shots);
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_THAT(run.output, ::testing::HasSubstr("[PagerDemo]page 3 of 3"));
    EXPECT_THAT(run.output, ::testing::HasSubstr("[PagerDemo]button pressed"));
    auto early = Read(dir / "40.png"), before = Read(dir / "98.png"), between = Read(dir / "116.png"), held = Read(dir / "133.png"),
         after = Read(dir / "136.png");
    ASSERT_TRUE(early && before && between && held && after);

    // Sprites: "loop" steps every 8 frames at 8 a second (60 frames a second),
    // so sprite 12 % 8 at frame 98 and 17 % 8 at 136; "once" rests on its last.
    EXPECT_EQ(LitDot(*before, 56, 442), 4);
    EXPECT_EQ(LitDot(*after, 56, 442), 1);
    EXPECT_EQ(LitDot(*before, 236, 442), 7);
    EXPECT_EQ(LitDot(*after, 236, 442), 7);
    EXPECT_NE(LitDot(*before, 146, 442), -1);  // the scripted one shows a whole sprite

    // The pager occupies (960, 420)-(1260, 700). Corners of each page carry
    // its gradient's end colours (the rasterizer blends between vertices).
    struct Probe {
        const char* what;
        const Picture* picture;
        int x, y;
        Rgb colour;
    };
    const Probe probes[] = {
        {"page 1 top-left: topColor", &*before, 962, 422, {47, 111, 224}},
        {"page 1 bottom-right: bottomColor", &*before, 1257, 697, {10, 26, 64}},
        {"page 2 top row, left", &*between, 964, 424, {247, 183, 51}},
        {"page 2 top row, right: the same, the gradient is vertical", &*between, 1256, 424, {247, 183, 51}},
        {"page 2 bottom row", &*between, 1256, 697, {192, 57, 43}},
        {"page 3 top-left", &*after, 962, 422, {31, 209, 160}},
        {"page 3 bottom-right", &*after, 1257, 697, {18, 58, 48}},
    };
    for (const auto& p : probes) {
        const Rgb got = p.picture->At(p.x, p.y);
        EXPECT_TRUE(Near(got, p.colour, 10)) << p.what << ": " << Show(got) << " wanted " << Show(p.colour);
    }
    // Page 3's buttons, (980, 606)-(1100, 650) and (1120, 606)-(1240, 650):
    // held down, the first shows its yellow pressed label; released, its
    // white normal one; the second was switched off by the demo's script.
    auto count = [](const Picture& p, int x0, int x1, Rgb colour) {
        int n = 0;
        for (int y = 606; y < 650; ++y) {
            for (int x = x0; x < x1; ++x) n += Near(p.At(x, y), colour, 24);
        }
        return n;
    };
    const Rgb yellow{255, 210, 63}, white{255, 255, 255};
    EXPECT_GT(count(*held, 980, 1100, yellow), 20);
    EXPECT_EQ(count(*held, 980, 1100, white), 0);
    EXPECT_EQ(count(*after, 980, 1100, yellow), 0);
    EXPECT_GT(count(*after, 980, 1100, white), 20);
    EXPECT_TRUE(Near(after->At(985, 610), {61, 111, 214}, 4)) << Show(after->At(985, 610));
    EXPECT_TRUE(Near(after->At(1125, 610), {90, 95, 107}, 4)) << Show(after->At(1125, 610));

    // Page 1's name field, (990, 604)-(1230, 644): its label hidden by the
    // script at first, shown again by DoUpdateLabel at frame 90.
    auto whiteIn = [](const Picture& p) {
        int n = 0;
        for (int y = 604; y < 644; ++y) {
            for (int x = 990; x < 1230; ++x) n += Near(p.At(x, y), {255, 255, 255}, 24);
        }
        return n;
    };
    EXPECT_EQ(whiteIn(*early), 0);
    EXPECT_GT(whiteIn(*before), 20);

    // A diagonal gradient differs along a row; page 3's top-right lies between its ends.
    const Rgb topRight = after->At(1257, 422);
    EXPECT_FALSE(Near(topRight, {31, 209, 160}, 10)) << Show(topRight);
    EXPECT_FALSE(Near(topRight, {18, 58, 48}, 10)) << Show(topRight);
}

}  // namespace
