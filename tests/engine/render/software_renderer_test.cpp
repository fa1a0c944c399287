// The software backend: SIMD span loops against the scalar ones, partial
// redraws against whole frames, and the draw list's damage rule.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/image.h"
#include "engine/render/software/rasterizer.h"
#include "engine/render/software/software_renderer.h"
#include "engine/render/draw_compare.h"
#include "engine/render/varied_list.h"

namespace {

using namespace ardel::engine;
using namespace ardel::engine::render;
using ardel::test::AddQuad;

using ardel::test::Diff;

// With simd false this gives the reference image that the vector loops must match byte for byte.
Image Draw(const DrawList& list, bool simd) { return ardel::test::DrawSoftware(list, simd); }

// Each span loop alone, on odd widths (partial vectors) and offsets.
TEST(SoftwareRendererTest, SimdSpansGiveTheScalarBytes) {
    const auto picture = ardel::test::MakeVariedTexture(13, 9, false);
    const auto glyph = ardel::test::MakeVariedTexture(11, 7, true);
    const Color32 white{255, 255, 255, 255}, half{90, 180, 40, 128}, opaque{9, 99, 199, 255};
    const Color32 grad[4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 40}, {255, 255, 255, 255}};
    struct Case {
        const char* name;
        bool textured;
        FilterMode filter;
        // One colour per corner. Four equal ones make a flat colour, four different ones a
        // gradient, and the tint is applied on top through the draw state.
        std::array<Color32, 4> colours;
        Color32 tint;
        // Uses the glyph texture and sizes the quad to it, instead of to the width from the loop.
        bool glyphRows;
    };
    const Case cases[] = {
        {"opaque solid", false, FilterMode::Point, {opaque, opaque, opaque, opaque}, white, false},
        {"blended solid", false, FilterMode::Point, {half, half, half, half}, white, false},
        {"tinted solid", false, FilterMode::Point, {opaque, opaque, opaque, opaque}, {200, 100, 50, 170}, false},
        {"gradient", false, FilterMode::Point, {grad[0], grad[1], grad[2], grad[3]}, white, false},
        {"nearest plain", true, FilterMode::Point, {white, white, white, white}, white, false},
        {"nearest tinted", true, FilterMode::Point, {half, half, half, half}, white, false},
        {"nearest gradient", true, FilterMode::Point, {grad[0], grad[1], grad[2], grad[3]}, white, false},
        {"bilinear plain", true, FilterMode::Bilinear, {white, white, white, white}, white, false},
        {"bilinear tinted", true, FilterMode::Bilinear, {half, half, half, half}, {255, 128, 255, 200}, false},
        {"bilinear gradient", true, FilterMode::Bilinear, {grad[0], grad[1], grad[2], grad[3]}, white, false},
        {"glyph rows plain", true, FilterMode::Bilinear, {white, white, white, white}, white, true},
        {"glyph rows coloured", true, FilterMode::Bilinear, {half, half, half, half}, white, true},
    };
    for (const Case& c : cases) {
        // Widths that are not a multiple of a vector's length leave a remainder at the end of the
        // span. The width also moves the left edge below: 17 gives x = 3 and 45 gives x = 1. For
        // glyph rows that shift is all it changes.
        for (int width : {1, 3, 8, 17, 45}) {
            DrawList list;
            list.Reset(64, 24, {50, 60, 70, 255});
            DrawState state;
            state.tint = c.tint;
            const auto& tex = c.glyphRows ? glyph : picture;
            // The state takes a plain pointer to the texels, so the textures are made outside the
            // loops and outlive each list.
            if (c.textured) state.texture = {tex.texels.data(), tex.width, tex.height, c.filter,
                                             TextureWrapMode::Clamp, 1, 1};
            // Something under it to blend with.
            AddQuad(list, {}, 0, 0, 64, 24, 0, 0, 1, 1, {{{250, 5, 128, 200}, {5, 250, 128, 255}, {128, 5, 250, 90}, {0, 0, 0, 255}}});
            const float x = 1.0f + width % 5, y = 2.0f;
            const float w = c.glyphRows ? static_cast<float>(tex.width) : static_cast<float>(width);
            const float h = c.glyphRows ? static_cast<float>(tex.height) : 19.5f;
            // The uvs start before 0 and end past 1, so the spans also run through clamped texels
            // at both sides.
            AddQuad(list, state, x, y, x + w, y + h, -0.1f, 0.05f, 1.2f, 0.95f, c.colours);
            // The quad above spreads 1.3 texture widths over the glyph's own width, so it steps
            // 1.3 texels per pixel. This one steps exactly one, the case the glyph rows are about.
            if (c.glyphRows) AddQuad(list, state, x, y, x + w, y + h, 0, 0, 1, 1, c.colours);
            const Image scalar = Draw(list, false), simd = Draw(list, true);
            EXPECT_EQ(scalar.bytes(), simd.bytes()) << c.name << " width " << width << ": " << Diff(scalar, simd);
        }
    }
}

TEST(SoftwareRendererTest, WholeVariedFrameMatchesScalar) {
    const auto picture = ardel::test::MakeVariedTexture(37, 23, false);
    const auto glyph = ardel::test::MakeVariedTexture(15, 12, true);
    DrawList list;
    // Both sides are odd, so full-width spans end in a partial vector here too.
    ardel::test::FillVariedList(list, 203, 131, picture, glyph);
    const Image scalar = Draw(list, false), simd = Draw(list, true);
    EXPECT_EQ(scalar.bytes(), simd.bytes()) << Diff(scalar, simd);
}

// A rectangle drawn again over a finished frame gives the frame's bytes, at
// any offset (spans cut by the rectangle start where whole ones do).
TEST(SoftwareRendererTest, PartialRedrawGivesTheWholeFramesBytes) {
    const auto picture = ardel::test::MakeVariedTexture(37, 23, false);
    const auto glyph = ardel::test::MakeVariedTexture(15, 12, true);
    DrawList list;
    ardel::test::FillVariedList(list, 203, 131, picture, glyph);
    const Image whole = Draw(list, true);
    // A single pixel, odd offsets, a column one pixel wide, and a strip that overhangs the image
    // on three sides.
    const PixelRect rects[] = {{0, 0, 1, 1}, {17, 9, 88, 40}, {101, 3, 202, 130}, {50, 60, 51, 131}, {-5, -5, 400, 8}};
    software::SoftwareRenderer r;
    r.SetThreads(1);
    for (const PixelRect& rect : rects) {
        Image img = whole;
        // The scribbling below writes pixel by pixel and must stay inside the image. The strip
        // from -5 to 400 becomes 0 to 203. Draw is given the uncut rectangle on purpose, so it has
        // to do its own clipping.
        const PixelRect in = rect.Intersect(list.screen());
        for (int y = in.y0; y < in.y1; ++y) {
            // Wrong in every channel, alpha included. If Draw blended over the old pixels without
            // first restoring the list's clear colour, some of this would show through.
            for (int x = in.x0; x < in.x1; ++x) img.Set(x, y, {1, 2, 3, 4});
        }
        r.Draw(list, img, rect);
        // Comparing the whole image also proves that nothing outside the rectangle was touched.
        EXPECT_EQ(img.bytes(), whole.bytes()) << rect.x0 << "," << rect.y0 << " " << rect.x1 << "," << rect.y1 << ": "
                                              << Diff(img, whole);
    }
}

TEST(DrawListTest, SameStateDrawsShareABatchAndDamageCoversWhatChanged) {
    DrawList a, b;
    const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    // Rebuilds a list from scratch with the same first quad each time, so two lists differ only in
    // the second quad's colour or its shift to the right.
    auto build = [&](DrawList& l, Color32 second, float shift) {
        l.Reset(100, 80, {0, 0, 0, 255});
        AddQuad(l, {}, 10, 10, 20, 20, 0, 0, 1, 1, {{red, red, red, red}});
        AddQuad(l, {}, 50 + shift, 40, 60 + shift, 50, 0, 0, 1, 1, {{second, second, second, second}});
    };
    build(a, red, 0);
    ASSERT_EQ(a.batches().size(), 1u) << "two quads of one state are one batch";
    build(b, red, 0);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(DamageBetween(a, b).empty());

    build(b, blue, 0);
    EXPECT_FALSE(a == b);
    // Only the second quad, x 50 to 60, changed colour. The damage must cover it, stay clear of
    // the first quad, which ends at 20, and be at most 14 * 14: the 10 x 10 quad with up to two
    // pixels of margin on each side.
    const PixelRect colour = DamageBetween(a, b);
    EXPECT_LE(colour.x0, 50);
    EXPECT_GE(colour.x1, 60);
    EXPECT_GT(colour.x0, 20) << "the unchanged quad is not damaged";
    EXPECT_LE(colour.area(), 14 * 14);

    // The quad moves from 50..60 to 65..75. The damage needs both places, or the old copy would
    // stay on the screen after a partial redraw.
    build(b, red, 15);
    const PixelRect moved = DamageBetween(a, b);
    EXPECT_LE(moved.x0, 50) << "the old place";
    EXPECT_GE(moved.x1, 75) << "the new place";

    DrawState tinted;
    tinted.tint = {1, 2, 3, 4};
    b.Reset(100, 80, {0, 0, 0, 255});
    // The same geometry and colours as in a, but the tint gives the first quad a state of its own,
    // so the second can no longer share its batch. With two batches against one, the damage is the
    // whole screen.
    AddQuad(b, tinted, 10, 10, 20, 20, 0, 0, 1, 1, {{red, red, red, red}});
    AddQuad(b, {}, 50, 40, 60, 50, 0, 0, 1, 1, {{red, red, red, red}});
    ASSERT_EQ(b.batches().size(), 2u);
    EXPECT_EQ(DamageBetween(a, b), b.screen()) << "a different number of batches";

    b = a;
    b.Reset(100, 81, {0, 0, 0, 255});
    // The result is the new list's screen, 100 x 81, and not the old one's.
    EXPECT_EQ(DamageBetween(a, b), b.screen()) << "another size";
}

// Triangles naming a vertex outside their own range, and a trailing
// incomplete one, are left out; the rest keep their order and the box is
// theirs alone.
TEST(DrawListTest, TrianglesOutsideTheirVerticesAreLeftOut) {
    const Color32 white{255, 255, 255, 255};
    const RasterVertex quad[4] = {{10, 10, 0, 0, white}, {20, 10, 1, 0, white}, {20, 20, 1, 1, white},
                                  {10, 20, 0, 1, white}};
    struct Case {
        const char* name;
        // Counted from the quad's first vertex, so 0 to 3 are valid. One bad index drops its whole
        // triangle, while good triangles before it stay.
        std::vector<std::uint32_t> indices;
        std::vector<std::uint32_t> kept;  // relative to the quad's first vertex
    };
    const Case cases[] = {
        {"all good", {0, 1, 2, 2, 3, 0}, {0, 1, 2, 2, 3, 0}},
        {"one names a fifth vertex", {0, 1, 2, 2, 4, 0}, {0, 1, 2}},
        {"a trailing pair", {0, 1, 2, 2, 3}, {0, 1, 2}},
        {"none good", {7, 8, 9}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        list.Reset(64, 64, {0, 0, 0, 255});
        // Added first, so the quad's vertices do not start at 0 and a forgotten offset would show.
        // Its place at 60,60 would also stretch the bounds if a triangle reached it.
        const RasterVertex far[1] = {{60, 60, 0, 0, white}};  // a vertex the quad must not reach
        list.AddVertices(far);
        const std::uint32_t base = list.AddVertices(quad);
        list.AddTriangles({}, c.indices, base, 4);
        std::vector<std::uint32_t> kept;
        // The list stores absolute indices, so the base is taken off again. An index below the
        // base would wrap to a huge unsigned value and fail the comparison.
        for (std::uint32_t i : list.indices()) kept.push_back(i - base);
        EXPECT_EQ(kept, c.kept);
        // When no triangle survives, no empty batch may be left behind either.
        if (c.kept.empty()) {
            EXPECT_TRUE(list.batches().empty());
            continue;
        }
        ASSERT_EQ(list.batches().size(), 1u);
        // The quad spans 10 to 20 and the box adds one pixel on every side. A single kept triangle
        // gives the same box, because its three corners already reach both extremes.
        EXPECT_EQ(list.batches()[0].bounds, (PixelRect{9, 9, 21, 21}));
    }
}

}  // namespace
