// The demo's listeners corner and guide mask as a user sees them: the demo
// run with its input script, and the snapshot of frame 150 (mask shown, the
// square dragged) read back pixel by pixel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/image_codec.h"
#include "support/temp_dir.h"
#include "tests/app/ardel_process.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct Pixel {
    int r, g, b;
    bool operator==(const Pixel&) const = default;
};
void PrintTo(const Pixel& p, std::ostream* os) { *os << "(" << p.r << ", " << p.g << ", " << p.b << ")"; }

// c under black at alpha a (0..255), as the renderer blends.
int Under(int c, int a) { return (c * (255 - a) + 127) / 255; }

TEST(ListenersDemoTest, MaskOpensOnlyTheButtonAndTheSquareFollowsTheDrag) {
    ardel::testsupport::TempDir tmp{"listeners-demo"};
    const fs::path png = tmp.path() / "demo-150.png";
    const std::string demo = std::string(ARDEL_SOURCE_DIR) + "/examples/demo";
    auto r = ardel_test::RunArdel("run " + demo + " --frames 151 --data " + (tmp.path() / "data").string() +
                                  " --input " + demo + "/input/click.json --snapshot 150:" + png.string());
    ASSERT_EQ(r.code, 0) << r.output;
    // The press beside the button was swallowed, the one on it went through to the button.
    const auto swallowed = r.output.find("[ListenerDemo]guide mask: press swallowed");
    const auto through = r.output.find("[ListenerDemo]guide mask: press let through");
    ASSERT_NE(swallowed, std::string::npos) << r.output;
    ASSERT_NE(through, std::string::npos) << r.output;
    EXPECT_LT(swallowed, through);
    EXPECT_NE(r.output.find("[UiDemo]button clicked", through), std::string::npos) << r.output;
    EXPECT_THAT(r.output, HasSubstr("[ListenerDemo]square clicked (1)"));
    EXPECT_THAT(r.output, HasSubstr("[ListenerDemo]found its own script instance by name"));

    std::ifstream in(png, std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    auto img = ardel::engine::codec::DecodeImage(ss.str(), 1 << 14);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 1280);
    ASSERT_EQ(img->height, 720);
    // (x, y) with y from the top, as the image stores rows.
    auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x)) * 4;
        return Pixel{img->rgba[i], img->rgba[i + 1], img->rgba[i + 2]};
    };
    const int alpha = 0xc0;  // the mask's colour #000000c0
    EXPECT_EQ(at(536, 496), (Pixel{0x3d, 0x6f, 0xd6}));  // the button, in the hole
    EXPECT_EQ(at(350, 610), (Pixel{Under(0x1c, alpha), Under(0x23, alpha), Under(0x33, alpha)}));  // the panel, covered
    EXPECT_EQ(at(524, 520), (Pixel{Under(0x1c, alpha), Under(0x23, alpha), Under(0x33, alpha)}));  // beside the hole
    // The square went from (40..100, 590..650) by the drag's (100, 8), and shows its pressed colour.
    EXPECT_EQ(at(170, 612), (Pixel{255, 204, 77}));
    EXPECT_EQ(at(60, 630), (Pixel{0x1f, 0x2a, 0x1f}));  // where it was: the corner's frame
}

}  // namespace
