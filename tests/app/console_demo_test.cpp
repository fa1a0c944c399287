// The demo's console through `ardel run`: the input script's back-quote at
// frame 191 opens it over the UI with a line of each colour, its Escape at
// frame 225 closes it again.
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
using Pixel = std::array<std::uint8_t, 4>;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    Pixel At(int x, int y) const {
        const auto* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels in the rect that match.
    template <class Pred>
    int Count(int x0, int y0, int x1, int y1, Pred pred) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) n += pred(At(x, y));
        }
        return n;
    }
};

Picture Load(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto img = ardel::engine::codec::DecodeImage(ss.str(), 1 << 14);
    if (!img) return {};
    return {img->width, img->height, img->rgba};
}

bool IsRed(Pixel p) { return p[0] > 200 && p[1] < 50 && p[2] < 50; }
bool IsYellow(Pixel p) { return p[0] > 200 && p[1] > 190 && p[2] < 50; }

TEST(ConsoleDemoTest, BackQuoteFromTheInputScriptShowsTheConsoleAndEscapeHidesIt) {
    ardel::testsupport::TempDir tmp{"console-demo"};
    const fs::path dir = tmp.path();
    const std::string demo = std::string(ARDEL_SOURCE_DIR) + "/examples/demo";
    auto r = RunArdel("run " + demo + " --strict --frames 230 --input " + demo + "/input/click.json --data " +
                      (dir / "data").string() + " --snapshot 190:" + (dir / "before.png").string() +
                      " --snapshot 200:" + (dir / "open.png").string() + " --snapshot 230:" +
                      (dir / "closed.png").string());
    ASSERT_EQ(r.code, 0) << r.output;
    const Picture before = Load(dir / "before.png"), open = Load(dir / "open.png"), closed = Load(dir / "closed.png");
    ASSERT_EQ(open.width, 1280);
    ASSERT_EQ(open.height, 720);
    ASSERT_EQ(closed.width, 1280);

    // The window's title bar across the top, 5 pixels in.
    const Pixel title{41, 74, 122, 255};
    EXPECT_EQ(open.At(640, 10), title);
    EXPECT_EQ(open.At(1270, 10), title);
    EXPECT_NE(open.At(2, 10), title);
    EXPECT_NE(before.At(640, 10), title);
    EXPECT_NE(closed.At(640, 10), title);

    // The demo's error line in red and its warning in yellow, in the list
    // (left of the scroll bar, above the toolbar). The window's background
    // dims what lies under it, so these are the console's own lines.
    EXPECT_GT(open.Count(8, 30, 1200, 670, IsRed), 2000);
    EXPECT_GT(open.Count(8, 30, 1200, 670, IsYellow), 500);
}

}  // namespace
