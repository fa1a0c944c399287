// Pixel checks of the rasterizer: coverage at edges, shared edges drawn
// once, blending arithmetic, sampling and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/image.h"
#include "engine/render/software/rasterizer.h"

namespace ardel::engine::render {
namespace {

// The opaque background for most tests here; vertices default to white, so a drawn pixel differs
// from it unless a test asks for black.
constexpr Rgba8 kBlack{0, 0, 0, 255};
constexpr Rgba8 kWhite{255, 255, 255, 255};

// Takes the colour before the uv, unlike RasterVertex, which stores uv first, so that tests of
// plain coverage can leave both out.
RasterVertex V(float x, float y, Color32 c = {255, 255, 255, 255}, float u = 0, float v = 0) {
    return {x, y, u, v, c};
}

// Two triangles over [x0, x1) x [y0, y1) in image pixels, uv 0..1 with v = 1 at the top.
void Quad(Rasterizer& r, float x0, float y0, float x1, float y1, Color32 c = {255, 255, 255, 255}) {
    // Image rows run downwards, so the top corners have the smaller y but v = 1.
    const RasterVertex tl = V(x0, y0, c, 0, 1), tr = V(x1, y0, c, 1, 1), br = V(x1, y1, c, 1, 0), bl = V(x0, y1, c, 0, 0);
    // The two triangles meet along the diagonal from bottom left to top right. Each is sent by its
    // own DrawTriangle call, so the rasterizer never sees the pair as one quad.
    r.DrawTriangle(bl, tl, tr);
    r.DrawTriangle(tr, br, bl);
}

struct Box {
    // The minimums start huge and the maximums at -1, so the first pixel found sets all four. With
    // count 0 the bounds mean nothing and must not be compared.
    int count = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive bounds
};
// Finds drawn pixels by comparing all four channels with the background, so a pixel painted in
// exactly the background colour is not counted.
Box Covered(const Image& img, Rgba8 background) {
    Box b;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (img.At(x, y) == background) continue;
            ++b.count;
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
        }
    }
    return b;
}

TEST(RasterizerTest, QuadCoversThePixelsWhoseCentresAreInside) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        // The bounds are inclusive, as in Box. A pixel's centre lies at +0.5: in the first case
        // columns 2 to 6 and rows 3 to 5 have theirs inside, giving 5 * 3 = 15. From 4.6 to 5.4
        // there is no centre at all, as 4.5 and 5.5 both fall outside.
        int count, bx0, by0, bx1, by1;
    };
    const Case cases[] = {
        {"on pixel corners", 2, 3, 7, 6, 15, 2, 3, 6, 5},
        // Centres exactly on the edges: the left and top edges take them, the right and bottom do not.
        {"centres on every edge", 2.5f, 3.5f, 7.5f, 6.5f, 15, 2, 3, 6, 5},
        {"just inside the centres", 2.49f, 3.49f, 7.51f, 6.51f, 24, 2, 3, 7, 6},
        {"just outside the centres", 2.51f, 3.51f, 7.49f, 6.49f, 8, 3, 4, 6, 5},
        {"thinner than a pixel, no centre", 4.6f, 1, 5.4f, 9, 0, 0, 0, 0, 0},
        {"half off the image", -3, -2, 2, 2, 4, 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image img(10, 10, kBlack);
        Rasterizer r(img);
        Quad(r, c.x0, c.y0, c.x1, c.y1);
        Box b = Covered(img, kBlack);
        EXPECT_EQ(b.count, c.count);
        // Opaque white drawn twice looks the same as drawn once, so the image cannot show an
        // overlap along the diagonal. The rasterizer's own counter has to agree as well.
        EXPECT_EQ(r.pixelsDrawn(), static_cast<std::uint64_t>(c.count));
        if (c.count == 0) continue;
        EXPECT_EQ(b.x0, c.bx0);
        EXPECT_EQ(b.y0, c.by0);
        EXPECT_EQ(b.x1, c.bx1);
        EXPECT_EQ(b.y1, c.by1);
        EXPECT_EQ(b.count, (b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1)) << "the covered pixels are a solid rectangle";
    }
}

TEST(RasterizerTest, SharedEdgesDrawEachPixelOnce) {
    // Black at half alpha over white: 127 once, 63 twice, 255 never.
    const Color32 half{0, 0, 0, 128};
    struct Case {
        const char* name;
        float x0, y0, x1, y1;               // the rectangle the fan covers
        // Each pair of neighbours after points[0] makes a triangle with it, so six points give
        // four triangles. A fan around an inside point repeats its first outer point at the end to
        // close the ring; the fan from a corner needs no such repeat.
        std::vector<RasterVertex> points;   // a fan around points[0]
        // Inclusive, and worked out from the centres: x from 0.3 to 20.6 holds centres 0.5 to
        // 20.5, so columns 0 to 20, and y from 0.7 to 15.2 holds 1.5 to 14.5, so rows 1 to 14.
        int cols0, cols1, rows0, rows1;     // pixels whose centres lie inside
    };
    const float x0 = 0.3f, y0 = 0.7f, x1 = 20.6f, y1 = 15.2f;
    const Case cases[] = {
        {"fan around an inside point", x0, y0, x1, y1,
         {V(9.1f, 7.3f), V(x0, y0), V(x1, y0), V(x1, y1), V(x0, y1), V(x0, y0)}, 0, 20, 1, 14},
        {"fan, other winding", x0, y0, x1, y1,
         {V(13.37f, 4.9f), V(x0, y0), V(x0, y1), V(x1, y1), V(x1, y0), V(x0, y0)}, 0, 20, 1, 14},
        {"fan from a corner", x0, y0, x1, y1,
         {V(x0, y0), V(x1, y0), V(x1, 8.25f), V(x1, y1), V(10.5f, y1), V(x0, y1)}, 0, 20, 1, 14},
        // Both diagonals of a square run through pixel centres: the tie rule decides each one.
        {"diagonals through pixel centres", 0, 0, 16, 16, {V(8, 8), V(0, 0), V(16, 0), V(16, 16), V(0, 16), V(0, 0)},
         0, 15, 0, 15},
        {"edges on pixel centres", 0.5f, 0.5f, 12.5f, 9.5f,
         {V(4.5f, 3.5f), V(0.5f, 0.5f), V(12.5f, 0.5f), V(12.5f, 9.5f), V(0.5f, 9.5f), V(0.5f, 0.5f)}, 0, 11, 0, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Larger than every rectangle in the table, so a pixel drawn past the right or bottom edge
        // is seen as no longer white.
        Image img(24, 18, kWhite);
        Rasterizer r(img);
        for (std::size_t i = 1; i + 1 < c.points.size(); ++i) {
            RasterVertex a = c.points[0], b = c.points[i], d = c.points[i + 1];
            // V made the points white. All three corners get the same half-transparent black, so a
            // pixel's value depends only on how many times it was drawn.
            a.color = b.color = d.color = half;
            r.DrawTriangle(a, b, d);
        }
        int once = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const bool inside = x >= c.cols0 && x <= c.cols1 && y >= c.rows0 && y <= c.rows1;
                const Rgba8 want = inside ? Rgba8{127, 127, 127, 255} : kWhite;
                // A gap inside leaves 255 and an overlap gives 63, so both kinds of error fail
                // here, as does any paint outside the rectangle.
                if (img.At(x, y) != want) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(img.At(x, y)[0]);
                    continue;
                }
                once += inside;
            }
        }
        // The first case expects 21 * 14 = 294. A mismatched pixel skips the increment above, so
        // the sum is reached only when the whole rectangle matched and lies inside the image.
        EXPECT_EQ(once, (c.cols1 - c.cols0 + 1) * (c.rows1 - c.rows0 + 1));
    }
}

TEST(RasterizerTest, BlendingLaysStraightAlphaLayersOverTheImage) {
    struct Case {
        const char* name;
        Rgba8 clear;
        Color32 first, second;
        // The colours drawn have straight alpha, but the image keeps colour already weighted by
        // alpha. Over a transparent frame, red at alpha 128 is stored as 128 and becomes
        // 128*191/255 = 96 under the second layer, not 255.
        Rgba8 want;
    };
    const Case cases[] = {
        // r: (255*128 + 10*127)/255 = 133, then 133*191/255 = 100; b: 15, then (255*64 + 15*191)/255 = 75.
        {"two layers over an opaque frame", {10, 20, 30, 255}, {255, 0, 0, 128}, {0, 0, 255, 64}, {100, 7, 75, 255}},
        // Alpha: 128, then 64 + 128*191/255 = 160.
        {"over a transparent frame", {0, 0, 0, 0}, {255, 0, 0, 128}, {0, 0, 255, 64}, {96, 0, 64, 160}},
        {"an opaque layer replaces", {10, 20, 30, 255}, {1, 2, 3, 200}, {40, 50, 60, 255}, {40, 50, 60, 255}},
        {"a transparent layer changes nothing", {10, 20, 30, 255}, {255, 255, 255, 0}, {0, 0, 0, 0}, {10, 20, 30, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image img(4, 4, c.clear);
        Rasterizer r(img);
        Quad(r, 0, 0, 4, 4, c.first);
        Quad(r, 0, 0, 4, 4, c.second);
        // The quad's diagonal runs between the other two corners, so these two pixels check one
        // triangle each.
        EXPECT_EQ(img.At(0, 0), c.want);
        EXPECT_EQ(img.At(3, 3), c.want);
    }
}

TEST(RasterizerTest, FragmentIsTexelTimesVertexColourTimesTint) {
    // With a single texel every uv reads the same colour, which leaves only the multiplication to
    // test.
    std::vector<std::uint8_t> texel{200, 100, 50, 255};
    Image img(2, 2, kBlack);
    Rasterizer r(img);
    r.SetSampler({texel.data(), 1, 1, FilterMode::Point, TextureWrapMode::Clamp});
    r.SetTint({255, 255, 128, 255});
    // Green is cut by the vertex colour and blue by the tint, so leaving out either factor changes
    // a different channel: 100*128/255 = 50 and 50*128/255 = 25.
    Quad(r, 0, 0, 2, 2, {255, 128, 255, 255});
    // colour = (255, 128, 128); texel x colour = (200, 50, 25).
    EXPECT_EQ(img.At(1, 1), (Rgba8{200, 50, 25, 255}));
}

TEST(RasterizerTest, VertexColoursAreInterpolated) {
    // Red on the left edge, blue on the right: the middle column is half of each.
    Image img(9, 1, kBlack);
    Rasterizer r(img);
    const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    // The ends sit on the centres of pixels 0 and 8, so each pixel is one eighth further along.
    // Pixel 4 has 255/2 = 127.5, rounded to 128; pixel 7 has red 255/8 = 31.9, so 32, and blue
    // 223.
    r.DrawTriangle(V(0.5f, 0, red), V(8.5f, 0, blue), V(8.5f, 1, blue));
    r.DrawTriangle(V(8.5f, 1, blue), V(0.5f, 1, red), V(0.5f, 0, red));
    EXPECT_EQ(img.At(0, 0), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(img.At(4, 0), (Rgba8{128, 0, 128, 255}));
    EXPECT_EQ(img.At(7, 0), (Rgba8{32, 0, 223, 255}));
    EXPECT_EQ(img.At(8, 0), kBlack) << "the centre on the right edge stays out";
}

TEST(RasterizerTest, PointAndBilinearSampling) {
    // A 2x1 texture, black then white, stretched over 8 pixels.
    std::vector<std::uint8_t> texels{0, 0, 0, 255, 255, 255, 255, 255};
    struct Case {
        const char* name;
        FilterMode filter;
        TextureWrapMode wrap;
        std::vector<int> want;
    };
    // Pixel x samples at (x + 0.5)/4 - 0.5 texels, counted from the first texel's centre. Pixel 2
    // is at 0.125, giving 255*0.125 = 32, and pixel 3 at 0.375, giving 96. Pixel 0 is at -0.375:
    // clamping holds it at black, repeating mixes in 0.375 of the white texel, again 96.
    const Case cases[] = {
        {"point", FilterMode::Point, TextureWrapMode::Clamp, {0, 0, 0, 0, 255, 255, 255, 255}},
        {"bilinear, clamped", FilterMode::Bilinear, TextureWrapMode::Clamp, {0, 0, 32, 96, 159, 223, 255, 255}},
        // Past the edges the texture starts over: the outer pixels blend in the other side.
        {"bilinear, repeating", FilterMode::Bilinear, TextureWrapMode::Repeat, {96, 32, 32, 96, 159, 223, 223, 159}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The grey 9 matches none of the expected values, so a pixel left undrawn fails too.
        Image img(8, 1, {9, 9, 9, 255});
        Rasterizer r(img);
        r.SetSampler({texels.data(), 2, 1, c.filter, c.wrap});
        Quad(r, 0, 0, 8, 1);
        for (int x = 0; x < 8; ++x) EXPECT_EQ(img.At(x, 0)[0], c.want[static_cast<std::size_t>(x)]) << "pixel " << x;
    }
}

TEST(RasterizerTest, RepeatTilesUvBeyondOne) {
    std::vector<std::uint8_t> texels{255, 0, 0, 255, 0, 255, 0, 255};  // red, green
    struct Case {
        TextureWrapMode wrap;
        std::vector<int> redAt;  // 1 where the pixel is red
    };
    // Pixel x has u = (x + 0.5)/2. Pixel 2 is at 1.25, which repeats as 0.25 and reads red;
    // clamped, anything past 1 stays on the last texel, green.
    const Case cases[] = {{TextureWrapMode::Repeat, {1, 0, 1, 0, 1, 0, 1, 0}}, {TextureWrapMode::Clamp, {1, 0, 0, 0, 0, 0, 0, 0}}};
    for (const auto& c : cases) {
        Image img(8, 1, kBlack);
        Rasterizer r(img);
        r.SetSampler({texels.data(), 2, 1, FilterMode::Point, c.wrap});
        // u runs 0..4 over 8 pixels: each texel is one pixel wide.
        const RasterVertex tl = V(0, 0, {255, 255, 255, 255}, 0, 1), tr = V(8, 0, {255, 255, 255, 255}, 4, 1);
        const RasterVertex br = V(8, 1, {255, 255, 255, 255}, 4, 0), bl = V(0, 1, {255, 255, 255, 255}, 0, 0);
        r.DrawTriangle(bl, tl, tr);
        r.DrawTriangle(tr, br, bl);
        // Green texels and the black background both have red 0, so this check separates red from
        // everything else but not green from an undrawn pixel.
        for (int x = 0; x < 8; ++x) EXPECT_EQ(img.At(x, 0)[0] == 255, c.redAt[static_cast<std::size_t>(x)] == 1) << x;
    }
}

TEST(RasterizerTest, ClipRectCutsTheTriangles) {
    Image img(10, 10, kBlack);
    Rasterizer r(img);
    // The right and bottom bounds are exclusive: columns 3 to 5 and rows 2 to 7 remain.
    r.SetClip(PixelRect{3, 2, 6, 8});
    Quad(r, 0, 0, 10, 10);
    Box b = Covered(img, kBlack);
    EXPECT_EQ(b.count, 3 * 6);
    EXPECT_EQ(b.x0, 3);
    EXPECT_EQ(b.y0, 2);
    EXPECT_EQ(b.x1, 5);
    EXPECT_EQ(b.y1, 7);

    // The new rectangle replaces the old one instead of narrowing it, since pixel 0,0 lay outside
    // the first. What is left inside the image is columns 0 and 1 of row 0.
    r.SetClip(PixelRect{-5, -5, 2, 1});  // held to the image
    Quad(r, 0, 0, 10, 10, {255, 0, 0, 255});
    EXPECT_EQ(img.At(0, 0), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(img.At(1, 0), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(img.At(2, 0), kBlack);
    EXPECT_EQ(img.At(0, 1), kBlack);
}

TEST(RasterizerTest, BadGeometryDrawsNothingAndReadsNothingOutside) {
    Image img(6, 6, kBlack);
    Rasterizer r(img);
    const float nan = std::nanf("");
    r.DrawTriangle(V(nan, 0), V(5, 0), V(5, 5));                 // NaN position
    r.DrawTriangle(V(1, 1), V(3, 3), V(5, 5));                   // no area
    r.DrawTriangles({V(0, 0), V(6, 0)}, {0, 1, 2, 0, 1});        // index past the vertices, a short tail
    r.DrawTriangle(V(-1e30f, -1e30f), V(1e30f, -1e30f), V(0, 1e30f));  // clamped far outside: still covers the image
    // The counter adds up over all the calls above, and 36 is the whole 6 x 6 image drawn once, so
    // the first three calls must have added nothing.
    EXPECT_EQ(r.pixelsDrawn(), 36u);
    std::vector<std::uint8_t> texel{1, 2, 3, 255};
    r.SetSampler({texel.data(), 1, 1, FilterMode::Bilinear, TextureWrapMode::Repeat});
    // Huge and NaN uvs must still end on a valid texel. The texture has just one, so the result is
    // known whatever the coordinates turn into; the pixel was white before, so the new colour also
    // proves the triangle was drawn.
    RasterVertex a = V(0, 0, {255, 255, 255, 255}, -1e20f, 1e20f), b = V(6, 0, {255, 255, 255, 255}, 1e20f, nan),
                 c = V(0, 6, {255, 255, 255, 255}, 0, 0);
    r.DrawTriangle(a, b, c);
    EXPECT_EQ(img.At(0, 0), (Rgba8{1, 2, 3, 255}));
}

}  // namespace
}  // namespace ardel::engine::render

namespace ardel::engine::render {
namespace {

// The rect path for axis-aligned quads must give the bytes the two
// triangles give: coverage at fractional edges, uv stepping, sampling,
// clipping, colour and tint.
TEST(RasterizerTest, AxisAlignedQuadsDrawTheSameBytesAsTheirTriangles) {
    // A 4x3 texture of distinct colours, some half transparent.
    std::vector<std::uint8_t> texels;
    for (int i = 0; i < 12; ++i) {
        // With i up to 11 the products reach 220 and 77, so nothing wraps in a byte. Texels 0, 3,
        // 6 and 9 get alpha 128, which makes blending part of the comparison.
        texels.insert(texels.end(), {static_cast<std::uint8_t>(i * 20), static_cast<std::uint8_t>(255 - i * 20),
                                     static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i % 3 ? 255 : 128)});
    }
    struct Case {
        const char* name;
        float x0, y0, x1, y1, u0, v0, u1, v1;
        bool textured;
        FilterMode filter;
        Color32 colour;
        std::optional<PixelRect> clip;
    };
    const Case cases[] = {
        {"flat on pixel corners", 2, 3, 9, 8, 0, 0, 1, 1, false, FilterMode::Point, {255, 255, 255, 255}, {}},
        {"flat, fractional edges and colour", 2.3f, 3.7f, 9.5f, 8.49f, 0, 0, 1, 1, false, FilterMode::Point, {200, 100, 50, 180}, {}},
        {"texel for pixel", 3, 2, 7, 5, 0, 0, 1, 1, true, FilterMode::Bilinear, {255, 255, 255, 255}, {}},
        {"texel for pixel, tinted", 3, 2, 7, 5, 0, 0, 1, 1, true, FilterMode::Point, {90, 255, 30, 200}, {}},
        {"scaled up, bilinear", 1, 1, 15, 11, 0, 0, 1, 1, true, FilterMode::Bilinear, {255, 255, 255, 255}, {}},
        {"scaled, point, part of the texture", 0.5f, 0.25f, 13.75f, 9.5f, 0.25f, 0.3f, 0.9f, 1, true, FilterMode::Point,
         {255, 255, 255, 255}, {}},
        {"mirrored uvs", 2, 2, 10, 8, 1, 1, 0, 0, true, FilterMode::Bilinear, {255, 255, 255, 255}, {}},
        {"clipped", 1, 1, 15, 11, 0, 0, 1, 1, true, FilterMode::Bilinear, {255, 255, 255, 255}, PixelRect{3, 2, 9, 7}},
        {"half off the image", -5, -4, 6, 5, 0, 0, 1, 1, true, FilterMode::Point, {255, 255, 255, 255}, {}},
    };
    for (const auto& c : cases) {
        Image fast, slow;
        fast.Reset(16, 12, {10, 20, 30, 255});
        slow.Reset(16, 12, {10, 20, 30, 255});
        // Left at its defaults for the flat cases, so that no texture takes part in them.
        Sampler s;
        if (c.textured) {
            s.texels = texels.data();
            s.width = 4;
            s.height = 3;
            s.filter = c.filter;
        }
        // bl, tl, tr, br in image rows (y down): bottom is y1.
        const std::vector<RasterVertex> quad = {V(c.x0, c.y1, c.colour, c.u0, c.v0), V(c.x0, c.y0, c.colour, c.u0, c.v1),
                                                V(c.x1, c.y0, c.colour, c.u1, c.v1), V(c.x1, c.y1, c.colour, c.u1, c.v0)};
        Rasterizer a(fast), b(slow);
        // Both rasterizers need the same state, or a difference would say nothing about the two
        // paths. The tint's green of 230 keeps tinting active in every case.
        for (Rasterizer* r : {&a, &b}) {
            r->SetSampler(s);
            r->SetClip(c.clip);
            r->SetTint({255, 230, 255, 255});
        }
        // One call with both triangles lets the rasterizer recognise the rectangle. The two single
        // calls below draw the same corners in the same order but show it only one triangle at a
        // time.
        a.DrawTriangles(quad, {0, 1, 2, 2, 3, 0});
        b.DrawTriangle(quad[0], quad[1], quad[2]);
        b.DrawTriangle(quad[2], quad[3], quad[0]);
        EXPECT_EQ(fast.bytes(), slow.bytes()) << c.name;
        // Equal bytes could still hide a different number of pixel writes, so the counters are
        // compared as well.
        EXPECT_EQ(a.pixelsDrawn(), b.pixelsDrawn()) << c.name;
    }
}

}  // namespace
}  // namespace ardel::engine::render
