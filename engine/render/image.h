#pragma once
// The frame buffer the renderer draws into: RGBA8, 4 bytes a pixel, rows
// stored top first (row 0 is the top of the screen, as in a PNG file).
// World y grows upwards, so a point at world y lands on row height - y: the
// renderer does that flip when it maps vertices to pixels, and nothing else
// in the pipeline flips again.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ardel::engine::render {

using Rgba8 = std::array<std::uint8_t, 4>;

class Image {
public:
    Image() = default;
    // w x h pixels of `fill`; throws std::invalid_argument for a negative
    // size or a side above 16384.
    Image(int width, int height, Rgba8 fill = {0, 0, 0, 0});

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool empty() const { return m_width == 0 || m_height == 0; }
    std::uint8_t* data() { return m_pixels.data(); }
    const std::uint8_t* data() const { return m_pixels.data(); }
    std::uint8_t* row(int y) { return m_pixels.data() + static_cast<std::size_t>(y) * m_width * 4; }
    const std::vector<std::uint8_t>& bytes() const { return m_pixels; }

    // Pixel (x, row y); throws std::out_of_range outside the image.
    Rgba8 At(int x, int y) const;
    void Set(int x, int y, Rgba8 rgba);
    void Fill(Rgba8 rgba);
    // Resizes (contents undefined by callers: every pixel is set to `fill`).
    void Reset(int width, int height, Rgba8 fill);

    // The image as PNG bytes.
    std::string EncodePNG() const;
    // Writes the PNG file; false with the reason in `whyNot` when the file
    // cannot be written.
    bool WritePNG(const std::string& path, std::string* whyNot = nullptr) const;

private:
    int m_width = 0, m_height = 0;
    std::vector<std::uint8_t> m_pixels;
};

}  // namespace ardel::engine::render
