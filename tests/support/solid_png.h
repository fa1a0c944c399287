// A w x h PNG of one colour, for tests that need an image file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/image_codec.h"

namespace ardel::testsupport {

inline std::string SolidPng(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    // Filled by index: GCC 12 at -O3 misreads a growing insert here as an overflow.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    return engine::codec::EncodePNG(w, h, px.data());
}

}  // namespace ardel::testsupport
