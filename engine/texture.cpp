#include "engine/texture.h"

#include <climits>
#include <stdexcept>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace ardel::engine {

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain)
    : Object("Texture2D"), m_width(width), m_height(height), m_format(format), m_mipChain(mipChain) {
    if (width < 0 || height < 0) throw std::invalid_argument("negative texture size");
    m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

std::uint32_t Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) throw std::out_of_range("pixel outside the texture");
    const std::uint8_t* p = &m_pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                                       static_cast<std::size_t>(x)) * 4];
    std::uint8_t r, g, b, a;
    if (m_format == TextureFormat::ARGB32) {
        a = p[0], r = p[1], g = p[2], b = p[3];
    } else {
        r = p[0], g = p[1], b = p[2], a = p[3];
    }
    return (std::uint32_t{r} << 24) | (std::uint32_t{g} << 16) | (std::uint32_t{b} << 8) | a;
}

bool Texture2D::LoadImage(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) return false;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if (m_format == TextureFormat::ARGB32) {
            pixels[i] = data[i + 3];
            pixels[i + 1] = data[i];
            pixels[i + 2] = data[i + 1];
            pixels[i + 3] = data[i + 2];
        } else {
            pixels[i] = data[i];
            pixels[i + 1] = data[i + 1];
            pixels[i + 2] = data[i + 2];
            pixels[i + 3] = data[i + 3];
        }
    }
    stbi_image_free(data);
    m_width = w;
    m_height = h;
    m_pixels = std::move(pixels);
    return true;
}

}  // namespace ardel::engine
