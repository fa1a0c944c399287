#pragma once
// PNG/JPEG decoding and encoding (libpng, libjpeg-turbo) and OGG Vorbis
// decoding (libvorbisfile). The libraries are used in image_codec.cpp only;
// other engine code uses these functions rather than including them.
//
// Every decode is bounded by DecodeLimits, so bytes from a download cannot
// ask for more memory or time than a real asset would.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardel::engine::codec {

struct DecodeLimits {
    std::int64_t maxPixels = 64ll * 1024 * 1024;      // width * height (256 MiB of RGBA)
    double maxAudioSeconds = 30 * 60;                 // decoded length of one clip
    std::int64_t maxAudioSamples = 128ll * 1024 * 1024;  // interleaved floats (512 MiB)
};
// The limits every decode uses from now on (process-wide; main thread).
void SetDecodeLimits(const DecodeLimits& limits);
DecodeLimits GetDecodeLimits();

struct Image {
    int width = 0, height = 0;
    int channels = 0;                // in the source: 3 for RGB, 4 with alpha, ...
    std::vector<std::uint8_t> rgba;  // always 4 bytes a pixel, row 0 at the top
};

// Absent for bytes that are not a PNG or JPEG image, one larger than maxSide
// on a side or than the pixel limit, or a damaged one; `whyNot`, when given,
// receives the reason.
std::optional<Image> DecodeImage(std::string_view bytes, int maxSide, std::string* whyNot = nullptr);
std::string EncodePNG(int width, int height, const std::uint8_t* rgba);
std::string EncodeJPG(int width, int height, const std::uint8_t* rgba, int quality);

struct Samples {
    int channels = 0, frequency = 0;
    std::vector<float> data;  // interleaved
};
// Absent for bytes that are not an OGG Vorbis stream, a damaged one, or one
// longer than the audio limits; `whyNot`, when given, receives the reason.
std::optional<Samples> DecodeVorbis(std::string_view bytes, std::string* whyNot = nullptr);

}  // namespace ardel::engine::codec
