#pragma once
// Drawing a list with the software renderer, SIMD span loops on or off, and
// saying where two images differ: for tests that hold the SIMD loops, band
// threads or partial redraws to the scalar bytes.
#include <string>

#include "engine/render/draw_list.h"
#include "engine/render/image.h"
#include "engine/render/software/rasterizer.h"
#include "engine/render/software/software_renderer.h"

namespace ardel::test {

// Sets whether the rasterizer uses its SIMD loops, restored on leaving.
struct SimdScope {
    explicit SimdScope(bool on) : was(engine::render::Rasterizer::simd()) { engine::render::Rasterizer::SetSimd(on); }
    ~SimdScope() { engine::render::Rasterizer::SetSimd(was); }
    bool was;
};

inline engine::render::Image DrawSoftware(const engine::render::DrawList& list, bool simd, int threads = 1) {
    SimdScope scope(simd);
    engine::render::software::SoftwareRenderer r;
    r.SetThreads(threads);
    engine::render::Image img(list.width(), list.height());
    r.Draw(list, img);
    return img;
}

// How many pixels differ, and the first of them with both values.
inline std::string Diff(const engine::render::Image& a, const engine::render::Image& b) {
    int count = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.At(x, y) != b.At(x, y) && count++ == 0) {
                const auto p = a.At(x, y), q = b.At(x, y);
                first = " first at " + std::to_string(x) + "," + std::to_string(y) + ":";
                for (int k = 0; k < 4; ++k) first += " " + std::to_string(p[k]);
                first += " against";
                for (int k = 0; k < 4; ++k) first += " " + std::to_string(q[k]);
            }
        }
    }
    return std::to_string(count) + " pixels differ" + first;
}

}  // namespace ardel::test
