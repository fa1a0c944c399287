// Bands drawn on worker threads give the bytes of one thread. The frame and
// the rectangle are large enough (bands are at least 16K pixels) that every
// thread count below draws on several threads.
#include <gtest/gtest.h>

#include "engine/render/image.h"
#include "engine/render/software/software_renderer.h"
#include "engine/render/varied_list.h"

namespace {

using namespace ardel::engine::render;

TEST(SoftwareBandsTest, AnyThreadCountGivesTheBytesOfOne) {
    const auto picture = ardel::test::MakeVariedTexture(37, 23, false);
    const auto glyph = ardel::test::MakeVariedTexture(15, 12, true);
    DrawList list;
    ardel::test::FillVariedList(list, 480, 400, picture, glyph);
    software::SoftwareRenderer one;
    one.SetThreads(1);
    Image expected(list.width(), list.height());
    one.Draw(list, expected);
    software::SoftwareRenderer many;
    for (int threads : {2, 3, 7, 16}) {
        many.SetThreads(threads);
        for (int round = 0; round < 3; ++round) {  // the workers are reused
            Image img(list.width(), list.height(), {9, 9, 9, 9});
            many.Draw(list, img);
            ASSERT_EQ(img.bytes(), expected.bytes()) << threads << " threads, round " << round;
        }
        // A large rectangle in bands, a small one (a caret) on this thread alone.
        for (const PixelRect rect : {PixelRect{30, 40, 330, 340}, PixelRect{101, 57, 103, 77}}) {
            Image part = expected;
            for (int y = rect.y0; y < rect.y1; ++y) {
                for (int x = rect.x0; x < rect.x1; ++x) part.Set(x, y, {0, 0, 0, 0});
            }
            many.Draw(list, part, rect);
            EXPECT_EQ(part.bytes(), expected.bytes()) << threads << " threads, rectangle at " << rect.x0;
        }
    }
}

}  // namespace
