#pragma once
// PNG/JPEG decoding and PNG/JPEG encoding (stb), and OGG Vorbis decoding. The
// stb implementations are compiled once, in image_codec.cpp; other engine
// code uses these functions rather than including stb itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardel::engine::codec {

struct Image {
    int width = 0, height = 0;
    int channels = 0;                // in the source: 3 for RGB, 4 with alpha, ...
    std::vector<std::uint8_t> rgba;  // always 4 bytes a pixel, row 0 at the top
};

// Absent for bytes that are not a PNG or JPEG image, or one larger than maxSide.
std::optional<Image> DecodeImage(std::string_view bytes, int maxSide);
std::string EncodePNG(int width, int height, const std::uint8_t* rgba);
std::string EncodeJPG(int width, int height, const std::uint8_t* rgba, int quality);

struct Samples {
    int channels = 0, frequency = 0;
    std::vector<float> data;  // interleaved
};
std::optional<Samples> DecodeVorbis(std::string_view bytes);

}  // namespace ardel::engine::codec
