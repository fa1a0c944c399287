// The demo's movie on its UI scene, seen in a snapshot: the stage fills the
// movie's rect and the ball sits on its path at a frame inside the movie.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "app/ardel_process.h"
#include "engine/assets/image_codec.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ardel_test::RunArdel;

TEST(SvgaDemo, SnapshotShowsTheMovieMidway) {
    ardel::testsupport::TempDir tmp{"svga-demo"};
    const fs::path png = tmp.path() / "movie.png";
    // One movie frame per engine frame (the player waits 0.04 s between
    // frames); at frame 14 the ball is clear of the spinning box.
    auto r = RunArdel("run " + std::string(ARDEL_SOURCE_DIR) + "/examples/demo --strict --frames 14 --fixed-frame-time 0.04 " +
                      "--data " + (tmp.path() / "data").string() + " --snapshot 14:" + png.string());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, ::testing::HasSubstr("[MovieShow]playing Movies/intro: 50 frames, 3 layers"));
    std::ifstream in(png, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    auto img = ardel::engine::codec::DecodeImage(ss.str(), 1 << 14);
    ASSERT_TRUE(img);
    auto at = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * img->width + x) * 4;
        return std::array<int, 3>{img->rgba[i], img->rgba[i + 1], img->rgba[i + 2]};
    };
    // The movie's rect is (20, 20) 300x180 from the top left; its stage image
    // (30x18, scaled ten times by its frames) covers it and nothing more.
    using C = std::array<int, 3>;
    EXPECT_EQ(at(22, 22), (C{40, 30, 70}));
    EXPECT_EQ(at(317, 197), (C{40, 30, 70}));
    EXPECT_EQ(at(322, 100), (C{0, 0, 0}));
    EXPECT_EQ(at(100, 202), (C{0, 0, 0}));

    // The ball: its orange pixels' centre, against the movie's path
    // (top left at x = 10 + 250 t, y = 130 - 110 |sin 3 pi t|, t = k / 49).
    double sx = 0, sy = 0, n = 0;
    for (int y = 20; y < 200; ++y) {
        for (int x = 20; x < 320; ++x) {
            auto c = at(x, y);
            if (c[0] > 230 && c[1] > 120 && c[1] < 180 && c[2] < 80) sx += x, sy += y, ++n;
        }
    }
    ASSERT_GT(n, 900) << "the ball (a disc of radius 20) is drawn whole";
    const double cx = sx / n, cy = sy / n;
    int best = -1;
    double bestDistance = 1e9;
    for (int k = 0; k < 50; ++k) {
        const double t = k / 49.0;
        const double px = 20 + 10 + 250 * t + 20, py = 20 + 130 - 110 * std::abs(std::sin(3 * std::numbers::pi * t)) + 20;
        const double d = std::hypot(px - cx, py - cy);
        if (d < bestDistance) bestDistance = d, best = k;
    }
    EXPECT_LT(bestDistance, 1.5) << "the ball at (" << cx << ", " << cy << ") is off its path";
    EXPECT_GE(best, 5) << "a frame from the middle of the movie";
    EXPECT_LE(best, 44);
}

}  // namespace
