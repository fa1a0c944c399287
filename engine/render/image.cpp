/*
 * Stores a frame as one tightly packed RGBA8 buffer and hands it on as PNG. Reset sets the size
 * and sizes the buffer to match, and At, Set and Fill work out their offsets from those two sides.
 * Encoding reads the raw buffer through the codec, and WritePNG passes the encoded bytes to the
 * atomic file writer.
 */
#include "engine/render/image.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "engine/assets/image_codec.h"
#include "engine/base/atomic_file.h"

namespace ardel::engine::render {

namespace {
constexpr int kMaxSide = 16384;
}

Image::Image(int width, int height, Rgba8 fill) { Reset(width, height, fill); }

// The size is checked before a member changes, so a rejected size leaves the image as it was.
void Image::Reset(int width, int height, Rgba8 fill) {
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        throw std::invalid_argument("image size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " is outside 0.." + std::to_string(kMaxSide));
    }
    m_width = width;
    m_height = height;
    m_pixels.resize(static_cast<std::size_t>(width) * height * 4);
    Fill(fill);
}

Rgba8 Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) throw std::out_of_range("pixel outside the image");
    const std::uint8_t* p = m_pixels.data() + (static_cast<std::size_t>(y) * m_width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// In an image 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
void Image::Set(int x, int y, Rgba8 rgba) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) throw std::out_of_range("pixel outside the image");
    std::memcpy(m_pixels.data() + (static_cast<std::size_t>(y) * m_width + x) * 4, rgba.data(), 4);
}

void Image::Fill(Rgba8 rgba) {
    if (m_pixels.empty()) return;
    // One row by pixels, the others copied from it.
    const std::size_t stride = static_cast<std::size_t>(m_width) * 4;
    for (std::size_t i = 0; i < stride; i += 4) std::memcpy(m_pixels.data() + i, rgba.data(), 4);
    for (std::size_t at = stride; at < m_pixels.size(); at += stride) std::memcpy(m_pixels.data() + at, m_pixels.data(), stride);
}

std::string Image::EncodePNG() const { return codec::EncodePNG(m_width, m_height, m_pixels.data()); }

bool Image::WritePNG(const std::string& path, std::string* whyNot) const {
    std::string png = EncodePNG();
    // An empty encoding counts as failure and stops here, before the file is touched.
    if (png.empty()) {
        if (whyNot) *whyNot = "the image could not be encoded";
        return false;
    }
    // Whole or not at all: a full disk leaves no short PNG under the name.
    return WriteFileAtomically(path, png, whyNot);
}

}  // namespace ardel::engine::render
