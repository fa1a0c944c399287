// The demo's scroll list as it is drawn: frame 45 shows the first items with
// item 0 selected (orange); the drag of frames 50..59 scrolls it, and the tap
// of frame 88 selects the row under the pointer, which turns orange while
// the top row shows other data than before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/ardel_process.h"
#include "engine/assets/image_codec.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ardel_test::RunArdel;

struct Rgba {
    int r, g, b;
};

class ScrollListDemoTest : public ::testing::Test {
public:
    ardel::engine::codec::Image Load(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        auto img = ardel::engine::codec::DecodeImage(ss.str(), 1 << 14);
        if (!img) throw std::runtime_error("cannot decode " + file.string());
        return *img;
    }
    // (x, y) from the picture's top-left corner.
    static Rgba At(const ardel::engine::codec::Image& img, int x, int y) {
        const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)) * 4;
        return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
    }
    static bool Near(Rgba a, Rgba b) { return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3; }
    // The pixels of a box differ between two pictures.
    static int Differing(const ardel::engine::codec::Image& a, const ardel::engine::codec::Image& b, int x0,
                         int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) n += !Near(At(a, x, y), At(b, x, y));
        }
        return n;
    }
    ardel::testsupport::TempDir tmp{"scroll-demo"};
    fs::path dir = tmp.path();
};

TEST_F(ScrollListDemoTest, DragScrollsAndTapSelectsInTheSnapshots) {
    const std::string demo = std::string(ARDEL_SOURCE_DIR) + "/examples/demo";
    auto r = RunArdel("run " + demo + " --strict --frames 96 --input " + demo + "/input/click.json --data " +
                      (dir / "data").string() + " --snapshot 45:" + (dir / "before.png").string() + " --snapshot 95:" +
                      (dir / "after.png").string());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, ::testing::ContainsRegex("\\[ScrollListDemo\\]selected [1-9][0-9]*"));
    const auto before = Load(dir / "before.png"), after = Load(dir / "after.png");
    const Rgba orange{224, 138, 46}, normal{47, 59, 82};
    // Right ends of the rows, clear of the labels: rows are 40 high, 46 apart, from y 50.
    EXPECT_TRUE(Near(At(before, 1240, 70), orange)) << "item 0 starts selected";
    EXPECT_TRUE(Near(At(before, 1240, 116), normal));
    EXPECT_TRUE(Near(At(before, 1240, 346), normal)) << "the seventh row is drawn";
    EXPECT_TRUE(Near(At(after, 1240, 200), orange)) << "the tapped row";
    EXPECT_FALSE(Near(At(after, 1240, 70), orange)) << "item 0 scrolled away";
    EXPECT_GT(Differing(before, after, 975, 52, 1100, 88), 50) << "the top row's label shows another item";
    EXPECT_GT(Differing(before, after, 1060, 376, 1160, 394), 20) << "the status line names the new selection";
    EXPECT_EQ(Differing(before, after, 960, 20, 1260, 48), 0) << "the heading stays";
}

}  // namespace
