// TextureCodecUtils: PNG round trips every pixel, JPEG comes back close and
// without alpha, bytes that do not decode give a texture of the asked size,
// and sizes out of range are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "content/texture_codec_utils.h"

namespace ardel {
namespace {

std::unique_ptr<engine::Texture2D> Gradient(int w, int h) {
    auto tex = std::make_unique<engine::Texture2D>("g", w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            tex->SetPixel(x, y, {static_cast<std::uint8_t>(x * 255 / w), static_cast<std::uint8_t>(y * 255 / h), 128,
                                static_cast<std::uint8_t>(x % 2 ? 255 : 100)});
        }
    }
    return tex;
}

TEST(TextureCodecUtilsTest, PngRoundTripKeepsEveryPixel) {
    auto src = Gradient(13, 7);
    auto png = TextureCodecUtils::TextureEncodeToPNG(*src);
    ASSERT_EQ(png.substr(1, 3), "PNG");
    auto tex = TextureCodecUtils::TextureLoadImage(2, 2, png);
    EXPECT_EQ(tex->width(), 13);
    EXPECT_EQ(tex->height(), 7);
    EXPECT_TRUE(tex->isReadable());
    EXPECT_EQ(tex->format(), engine::TextureFormat::RGBA32);
    EXPECT_EQ(tex->GetRawTextureData(), src->GetRawTextureData());
}

TEST(TextureCodecUtilsTest, JpegIsLossyButClose) {
    auto src = Gradient(32, 16);
    auto jpg = TextureCodecUtils::TextureEncodeToJPG(*src);
    ASSERT_GE(jpg.size(), 3u);
    EXPECT_EQ(static_cast<unsigned char>(jpg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpg[1]), 0xD8);
    auto tex = TextureCodecUtils::TextureLoadImage(1, 1, jpg);
    ASSERT_EQ(tex->width(), 32);
    ASSERT_EQ(tex->height(), 16);
    EXPECT_EQ(tex->format(), engine::TextureFormat::RGB24);
    auto a = src->GetPixel(20, 10), b = tex->GetPixel(20, 10);
    for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(a[c] - b[c]), 12) << "channel " << c;
    EXPECT_EQ(b[3], 255);  // JPEG has no alpha
}

TEST(TextureCodecUtilsTest, UndecodableBytesLeaveTheAskedSize) {
    for (const std::string& bytes : {std::string(), std::string("not an image"), std::string("\x89PNG\r\n\x1a\n", 8)}) {
        auto tex = TextureCodecUtils::TextureLoadImage(4, 3, bytes);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->width(), 4);
        EXPECT_EQ(tex->height(), 3);
    }
    EXPECT_THROW(TextureCodecUtils::TextureLoadImage(-1, 3, ""), std::invalid_argument);
    EXPECT_THROW(TextureCodecUtils::TextureLoadImage(1 << 20, 1 << 20, ""), std::invalid_argument);
    engine::Texture2D empty("e", 0, 0);
    EXPECT_EQ(TextureCodecUtils::TextureEncodeToPNG(empty), "");
}

}  // namespace
}  // namespace ardel
