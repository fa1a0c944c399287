// The SIMD span loops on every instruction set this machine runs, against
// the scalar loops: textured spans stretched and shrunk, along the axes and
// rotated, clamped past the edges, over one-texel-wide textures, on widths
// that leave partial vectors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/image.h"
#include "engine/render/software/rasterizer.h"
#include "engine/render/software/software_renderer.h"
#include "engine/render/software/span_kernels.h"
#include "engine/render/draw_compare.h"
#include "engine/render/varied_list.h"

namespace {

using namespace ardel::engine;
using namespace ardel::engine::render;
namespace kernels = ardel::engine::render::software::kernels;

// The chosen instruction set and the SIMD switch are shared by the whole process, so they have to
// be put back for later tests. A destructor does it even when a failed ASSERT leaves the test
// early.
struct TargetScope {
    ~TargetScope() {
        kernels::UseTarget(nullptr);
        Rasterizer::SetSimd(true);
    }
};

using ardel::test::Diff;

Image Draw(const DrawList& list, bool simd) { return ardel::test::DrawSoftware(list, simd); }

// Every fourth byte, starting at 3, is a texel's alpha. Setting them all to 255 gives the opaque
// counterpart of the mixed-alpha texture.
ardel::test::VariedTexture Opaque(int w, int h) {
    auto t = ardel::test::MakeVariedTexture(w, h, false);
    for (std::size_t i = 3; i < t.texels.size(); i += 4) t.texels[i] = 255;
    return t;
}

TEST(SpanKernelsTest, EveryInstructionSetGivesTheScalarBytes) {
    const TargetScope restore;
    const auto picture = ardel::test::MakeVariedTexture(13, 9, false);
    const auto opaque = Opaque(13, 9);
    // A texture one texel wide has no second column for bilinear filtering to blend with, and the
    // single texel has no second row either.
    const auto thin = ardel::test::MakeVariedTexture(1, 9, false);
    const auto dot = Opaque(1, 1);
    const Color32 white{255, 255, 255, 255}, half{90, 180, 40, 128}, solid{9, 99, 199, 255};
    const std::array<Color32, 4> plain{white, white, white, white}, tinted{half, half, half, half},
        grad{{{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 40}, {255, 255, 255, 255}}};
    struct Case {
        const char* name;
        const ardel::test::VariedTexture* texture;  // null: untextured
        FilterMode filter;
        std::array<Color32, 4> colours;
        float u0, v0, u1, v1;
        float degrees;  // the quad turned about its centre
        float height;
    };
    // How far a case stretches depends on the width too. The shrunk one spans 3.1 * 13 = 40.3
    // texels: about 2.4 per pixel at width 17, but only 0.3 at width 120.
    const Case cases[] = {
        {"bilinear stretched plain", &picture, FilterMode::Bilinear, plain, 0, 0, 1, 1, 0, 20},
        {"bilinear stretched opaque", &opaque, FilterMode::Bilinear, plain, 0, 0, 1, 1, 0, 20},
        {"bilinear stretched tinted", &picture, FilterMode::Bilinear, tinted, 0, 0, 1, 1, 0, 20},
        {"bilinear stretched opaque tinted", &opaque, FilterMode::Bilinear, tinted, 0, 0, 1, 1, 0, 20},
        {"bilinear stretched gradient", &picture, FilterMode::Bilinear, grad, 0, 0, 1, 1, 0, 20},
        {"bilinear clamped past the edges", &opaque, FilterMode::Bilinear, plain, -0.6f, -0.4f, 1.7f, 1.3f, 0, 20},
        {"bilinear mirrored", &picture, FilterMode::Bilinear, tinted, 1, 1, 0, 0, 0, 20},
        {"bilinear shrunk", &picture, FilterMode::Bilinear, plain, -0.1f, 0, 3.0f, 1, 0, 20},
        {"bilinear rotated", &picture, FilterMode::Bilinear, plain, 0, 0, 1, 1, 17, 20},
        {"bilinear rotated opaque", &opaque, FilterMode::Bilinear, plain, 0, 0, 1, 1, -33, 20},
        {"bilinear one texel wide", &thin, FilterMode::Bilinear, tinted, 0, 0, 1, 1, 0, 20},
        {"bilinear one texel", &dot, FilterMode::Bilinear, plain, -0.5f, 0, 1.5f, 1, 0, 6},
        {"nearest stretched", &picture, FilterMode::Point, tinted, -0.2f, 0.1f, 1.2f, 0.9f, 0, 20},
        {"nearest rotated", &opaque, FilterMode::Point, plain, 0, 0, 1, 1, 25, 20},
        {"gradient", nullptr, FilterMode::Point, grad, 0, 0, 1, 1, 0, 20},
        {"opaque solid", nullptr, FilterMode::Point, {solid, solid, solid, solid}, 0, 0, 1, 1, 0, 20},
        {"blended solid", nullptr, FilterMode::Point, tinted, 0, 0, 1, 1, 0, 20},
    };
    const auto targets = kernels::Targets();
    // Without a target the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(targets.empty());
    for (const char* target : targets) {
        // Stops here on failure, since going on would test the previously selected set under this
        // one's name.
        ASSERT_TRUE(kernels::UseTarget(target)) << target;
        EXPECT_STREQ(kernels::TargetName(), target);
        for (const Case& c : cases) {
            // Values just below, at and above 8 and 16 test spans that fall short of a vector,
            // fill it, or run one pixel over.
            for (int width : {1, 2, 3, 7, 8, 9, 16, 17, 31, 45, 120}) {
                DrawList list;
                list.Reset(140, 48, {50, 60, 70, 255});
                DrawState state;
                if (c.texture) {
                    state.texture = {c.texture->texels.data(), c.texture->width, c.texture->height, c.filter,
                                     TextureWrapMode::Clamp, 1, 1};
                }
                // Something under it to blend with.
                ardel::test::AddQuad(list, {}, 0, 0, 140, 48, 0, 0, 1, 1,
                                     {{{250, 5, 128, 200}, {5, 250, 128, 255}, {128, 5, 250, 90}, {0, 0, 0, 255}}});
                // The left edge also varies with the width, from 3.25 to 7.25. The widest quad
                // ends at 123.25, inside the 140 columns, though rotation swings the ends of long
                // quads past the top or bottom, where they are clipped.
                const float x0 = 3.25f + width % 5, y0 = 2.5f, x1 = x0 + width, y1 = y0 + c.height;
                const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, a = c.degrees * 3.14159265f / 180;
                // Turns a corner about the quad's centre. As y runs downwards, positive degrees
                // turn clockwise on the screen. At 0 degrees the corners of one edge get equal
                // coordinates, so the quad stays axis-aligned.
                auto at = [&](float x, float y, float u, float v, Color32 col) {
                    const float dx = x - cx, dy = y - cy;
                    return RasterVertex{cx + dx * std::cos(a) - dy * std::sin(a), cy + dx * std::sin(a) + dy * std::cos(a),
                                        u, v, col};
                };
                const RasterVertex q[4] = {at(x0, y1, c.u0, c.v0, c.colours[0]), at(x0, y0, c.u0, c.v1, c.colours[1]),
                                           at(x1, y0, c.u1, c.v1, c.colours[2]), at(x1, y1, c.u1, c.v0, c.colours[3])};
                const std::uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
                // AddVertices returns the index of the first new vertex, which is the base that
                // the six relative indices count from.
                list.AddTriangles(state, idx, list.AddVertices(q), 4);
                // Both images come from the same list, so only the choice of span loops differs
                // between them.
                const Image scalar = Draw(list, false), simd = Draw(list, true);
                EXPECT_EQ(scalar.bytes(), simd.bytes())
                    << target << ", " << c.name << ", width " << width << ": " << Diff(simd, scalar);
            }
        }
    }
}

TEST(SpanKernelsTest, TargetsCanBeChosenByName) {
    const TargetScope restore;
    const auto targets = kernels::Targets();
    ASSERT_FALSE(targets.empty());
    // Kept as a string so that the last check compares text and not pointers. This reads the
    // default choice, so it relies on earlier tests having restored it.
    const std::string best = kernels::TargetName();
    EXPECT_EQ(best, targets.front());
    // The list starts with the default set, so its last entry is the choice furthest from it. With
    // only one set both are the same and the checks still hold.
    EXPECT_TRUE(kernels::UseTarget(targets.back()));
    EXPECT_STREQ(kernels::TargetName(), targets.back());
    // An unknown name is refused by the return value, without falling back to the default.
    EXPECT_FALSE(kernels::UseTarget("NO_SUCH_SET"));
    EXPECT_STREQ(kernels::TargetName(), targets.back());  // unchanged
    // Null drops the explicit choice and brings back the default, which TargetScope relies on.
    EXPECT_TRUE(kernels::UseTarget(nullptr));
    EXPECT_EQ(kernels::TargetName(), best);
}

}  // namespace
