#include "engine/image_codec.h"

#include <climits>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow=local"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>
#pragma GCC diagnostic pop

namespace ardel::engine::codec {

std::optional<Image> DecodeImage(std::string_view bytes, int maxSide) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, comp = 0;
    // Check the size before decoding so a forged header cannot ask for gigabytes.
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) return std::nullopt;
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) return std::nullopt;
    stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (!pixels) return std::nullopt;
    Image img;
    img.width = w;
    img.height = h;
    img.channels = comp;
    img.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return img;
}

namespace {
void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}
}  // namespace

std::string EncodePNG(int width, int height, const std::uint8_t* rgba) {
    std::string out;
    if (width <= 0 || height <= 0) return out;
    stbi_write_png_to_func(Append, &out, width, height, 4, rgba, width * 4);
    return out;
}

std::string EncodeJPG(int width, int height, const std::uint8_t* rgba, int quality) {
    std::string out;
    if (width <= 0 || height <= 0) return out;
    stbi_write_jpg_to_func(Append, &out, width, height, 4, rgba, quality);
    return out;
}

std::optional<Samples> DecodeVorbis(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<int>(bytes.size()), &error, nullptr);
    if (!v) return std::nullopt;
    stb_vorbis_info info = stb_vorbis_get_info(v);
    Samples out;
    out.channels = info.channels;
    out.frequency = static_cast<int>(info.sample_rate);
    if (out.channels <= 0 || out.frequency <= 0) {
        stb_vorbis_close(v);
        return std::nullopt;
    }
    float buffer[4096];
    for (;;) {
        int n = stb_vorbis_get_samples_float_interleaved(v, out.channels, buffer, 4096);
        if (n <= 0) break;
        out.data.insert(out.data.end(), buffer, buffer + static_cast<std::size_t>(n) * static_cast<std::size_t>(out.channels));
    }
    stb_vorbis_close(v);
    return out;
}

}  // namespace ardel::engine::codec
