#pragma once
// A 2D texture in memory: 32-bit pixels, row by row from the top. Decoding
// PNG and JPEG goes through stb_image.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"

namespace ardel::engine {

enum class TextureFormat { ARGB32, RGBA32 };

class Texture2D final : public Object {
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);

    int width() const { return m_width; }
    int height() const { return m_height; }
    TextureFormat format() const { return m_format; }
    bool mipChain() const { return m_mipChain; }
    // width * height * 4 bytes in the texture's byte order (A,R,G,B for ARGB32).
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }
    // The pixel at (x, y) from the top left as 0xRRGGBBAA, whatever the format.
    std::uint32_t GetPixel(int x, int y) const;

    // Decodes a PNG or JPEG image into the texture, which takes the image's
    // size. Returns false (and leaves the texture as it was) for data that is
    // not a decodable image.
    bool LoadImage(std::string_view bytes);

private:
    int m_width;
    int m_height;
    TextureFormat m_format;
    bool m_mipChain;
    std::vector<std::uint8_t> m_pixels;
};

}  // namespace ardel::engine
