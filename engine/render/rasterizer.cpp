/*
 * Fills triangles in software, one horizontal run of pixels at a time. DrawTriangles feeds index
 * triples to DrawTriangle, which snaps the corners to fixed point, solves the three edges for the
 * covered columns of a row and seeds a Span with the attribute values at its first pixel. A
 * FillSpan variant, picked once per triangle, then steps those values, samples the texture and
 * blends into the target. Clip, tint and sampler are state read at draw time, so they must be set
 * before the draw they apply to.
 */
#include "engine/render/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ardel::engine::render {

namespace {

// Positions snap to 1/256 pixel; coordinates beyond a million pixels are
// clamped, which keeps every edge product inside 64 bits.
constexpr double kSubpixels = 256.0;
// 2^20 pixels times 256 is 2^28 subpixels, so coordinate differences stay within 2^29 and an edge
// product within 2^58.
constexpr double kLimit = 1 << 20;

// Integer division truncates towards zero, which would shift pixel bounds left of or above the
// origin: -3 / 2 gives -1, but the floor is -2.
std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {  // d > 0
    std::int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}
std::int64_t CeilDiv(std::int64_t n, std::int64_t d) { return -FloorDiv(-n, d); }

// A 16.16 fixed-point value; huge or undefined inputs (uv far outside the
// texture, NaN) are held to a range the span steps cannot overflow.
std::int64_t Fixed(double value) {
    if (!std::isfinite(value)) return 0;
    return std::llround(std::clamp(value, -1e9, 1e9) * 65536.0);
}

// Start point and direction in 1/256 pixel. The bias is 0 or -1 and decides who owns a pixel
// centre lying exactly on the edge.
struct Edge {
    std::int64_t x0, y0, dx, dy, bias;
};

// A value that varies linearly over the triangle.
struct Plane {
    // f0 is the value at vertex 0, so At must be given that vertex's position as x0, y0. The
    // slopes are per pixel.
    double f0 = 0, dfdx = 0, dfdy = 0;
    double At(double x, double y, double x0, double y0) const { return f0 + dfdx * (x - x0) + dfdy * (y - y0); }
};

// FillSpan advances u, v and c as it goes, so they must be seeded again for the next row. The
// steps and colours hold for the whole triangle.
struct Span {
    std::uint8_t* dst;
    int count;
    std::int64_t u, v, du, dv;          // texel units, 16.16
    std::int64_t c[4], dc[4];           // vertex colour channels, 8.16
    std::uint32_t flat[4];              // the tinted colour of a flat triangle
    std::uint32_t tint[4];
};

template <bool Repeat>
inline int Wrap(std::int64_t i, int n) {
    // n must be above zero. With n = 4, index -1 becomes 3 when repeating and 0 when clamping; the
    // remainder of a negative index is negative, hence the added n.
    if constexpr (Repeat) {
        std::int64_t m = i % n;
        return static_cast<int>(m < 0 ? m + n : m);
    } else {
        return static_cast<int>(std::clamp<std::int64_t>(i, 0, n - 1));
    }
}

// Adding 0x8000 rounds to nearest, so 127.5 gives 128. The clamp catches values that rounded steps
// carry slightly past 0 or 255.
inline std::uint32_t Channel(std::int64_t fixed) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>((fixed + 0x8000) >> 16, 0, 255));
}

inline void Blend(std::uint8_t* d, const std::uint32_t (&s)[4]) {
    const std::uint32_t a = s[3];
    if (a == 0) return;
    if (a == 255) {
        d[0] = static_cast<std::uint8_t>(s[0]);
        d[1] = static_cast<std::uint8_t>(s[1]);
        d[2] = static_cast<std::uint8_t>(s[2]);
        d[3] = 255;
        return;
    }
    // Alpha 128 over an opaque pixel gives 128 + 127 = 255, so opaque stays opaque. As a and ia
    // sum to 255, no channel can exceed a byte.
    const std::uint32_t ia = 255 - a;
    d[0] = static_cast<std::uint8_t>(Div255(s[0] * a + d[0] * ia));
    d[1] = static_cast<std::uint8_t>(Div255(s[1] * a + d[1] * ia));
    d[2] = static_cast<std::uint8_t>(Div255(s[2] * a + d[2] * ia));
    d[3] = static_cast<std::uint8_t>(a + Div255(d[3] * ia));
}

// Plain: a flat, untinted white triangle, where the texel is the fragment.
template <bool Textured, bool Bilinear, bool Repeat, bool Flat, bool Plain = false>
void FillSpan(Span& sp, const Sampler& tex) {
    std::uint8_t* d = sp.dst;
    const int w = tex.width, h = tex.height;
    for (int n = 0; n < sp.count; ++n, d += 4) {
        std::uint32_t col[4];
        if constexpr (Flat) {
            col[0] = sp.flat[0];
            col[1] = sp.flat[1];
            col[2] = sp.flat[2];
            col[3] = sp.flat[3];
        } else {
            for (int k = 0; k < 4; ++k) {
                col[k] = Div255(Channel(sp.c[k]) * sp.tint[k]);
                sp.c[k] += sp.dc[k];
            }
        }
        std::uint32_t src[4];
        if constexpr (Textured) {
            std::uint32_t t[4];
            if constexpr (Bilinear) {
                // Texel centres lie at half units, so half a texel is taken off first. u = 2.75
                // becomes 2.25: columns 2 and 3, with fx = 64 giving weights 192 and 64.
                const std::int64_t su = sp.u - 0x8000, sv = sp.v - 0x8000;
                const std::uint32_t fx = static_cast<std::uint32_t>((su >> 8) & 0xff);
                const std::uint32_t fy = static_cast<std::uint32_t>((sv >> 8) & 0xff);
                // The neighbour is wrapped after the +1: past the last column, clamping pairs that
                // column with itself and repeating pairs it with column 0.
                const int x0 = Wrap<Repeat>(su >> 16, w), x1 = Wrap<Repeat>((su >> 16) + 1, w);
                const int y0 = Wrap<Repeat>(sv >> 16, h), y1 = Wrap<Repeat>((sv >> 16) + 1, h);
                const std::uint8_t* r0 = tex.texels + static_cast<std::size_t>(y0) * w * 4;
                const std::uint8_t* r1 = tex.texels + static_cast<std::size_t>(y1) * w * 4;
                const std::uint8_t *p00 = r0 + x0 * 4, *p10 = r0 + x1 * 4, *p01 = r1 + x0 * 4, *p11 = r1 + x1 * 4;
                for (int k = 0; k < 4; ++k) {
                    const std::uint32_t top = p00[k] * (256 - fx) + p10[k] * fx;
                    const std::uint32_t bottom = p01[k] * (256 - fx) + p11[k] * fx;
                    // The two weight pairs each sum to 256, so the total is at most 255 * 65536
                    // plus the rounding half, which fits 32 bits.
                    t[k] = (top * (256 - fy) + bottom * fy + 0x8000) >> 16;
                }
            } else {
                const int x = Wrap<Repeat>(sp.u >> 16, w), y = Wrap<Repeat>(sp.v >> 16, h);
                const std::uint8_t* p = tex.texels + (static_cast<std::size_t>(y) * w + x) * 4;
                t[0] = p[0];
                t[1] = p[1];
                t[2] = p[2];
                t[3] = p[3];
            }
            sp.u += sp.du;
            sp.v += sp.dv;
            if constexpr (Plain) {
                for (int k = 0; k < 4; ++k) src[k] = t[k];
            } else {
                for (int k = 0; k < 4; ++k) src[k] = Div255(t[k] * col[k]);
            }
        } else {
            for (int k = 0; k < 4; ++k) src[k] = col[k];
        }
        Blend(d, src);
    }
}

using SpanFn = void (*)(Span&, const Sampler&);

// Moves the mode tests out of the pixel loop. Plain variants exist with a flat colour alone, so
// plain may be passed only when flat holds; untextured spans ignore filter and wrap.
SpanFn PickSpan(bool textured, bool bilinear, bool repeat, bool flat, bool plain) {
    if (!textured) return flat ? &FillSpan<false, false, false, true> : &FillSpan<false, false, false, false>;
    if (plain) {
        if (bilinear) return repeat ? &FillSpan<true, true, true, true, true> : &FillSpan<true, true, false, true, true>;
        return repeat ? &FillSpan<true, false, true, true, true> : &FillSpan<true, false, false, true, true>;
    }
    if (bilinear) {
        if (repeat) return flat ? &FillSpan<true, true, true, true> : &FillSpan<true, true, true, false>;
        return flat ? &FillSpan<true, true, false, true> : &FillSpan<true, true, false, false>;
    }
    if (repeat) return flat ? &FillSpan<true, false, true, true> : &FillSpan<true, false, true, false>;
    return flat ? &FillSpan<true, false, false, true> : &FillSpan<true, false, false, false>;
}

}  // namespace

Sampler Sampler::Of(const Texture2D* texture) {
    Sampler s;
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return s;
    const auto& raw = texture->GetRawTextureData();
    // FillSpan indexes texels without a bounds check, so a buffer shorter than width * height * 4
    // yields the default sampler. Otherwise the sampler points into the texture's data without
    // copying it.
    if (raw.size() < static_cast<std::size_t>(texture->width()) * texture->height() * 4) return s;
    s.texels = raw.data();
    s.width = texture->width();
    s.height = texture->height();
    s.filter = texture->filterMode();
    s.wrap = texture->wrapMode();
    return s;
}

Rasterizer::Rasterizer(Image& target) : m_target(target) { SetClip(std::nullopt); }

void Rasterizer::SetClip(std::optional<PixelRect> clip) {
    PixelRect whole{0, 0, m_target.width(), m_target.height()};
    if (!clip) {
        m_clip = whole;
        return;
    }
    // Keeps later writes inside the target. A clip wholly outside comes out with its sides
    // crossed, which DrawTriangle treats as empty.
    m_clip = {std::max(clip->x0, 0), std::max(clip->y0, 0), std::min(clip->x1, whole.x1), std::min(clip->y1, whole.y1)};
}

void Rasterizer::DrawTriangles(const std::vector<RasterVertex>& vertices, const std::vector<std::uint32_t>& indices) {
    const std::size_t n = vertices.size();
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // A triangle with an index out of range is dropped alone and the rest still draw. One or
        // two leftover indices at the end are ignored.
        if (a >= n || b >= n || c >= n) continue;
        DrawTriangle(vertices[a], vertices[b], vertices[c]);
    }
}

void Rasterizer::DrawTriangle(const RasterVertex& va, const RasterVertex& vb, const RasterVertex& vc) {
    if (m_clip.x0 >= m_clip.x1 || m_clip.y0 >= m_clip.y1) return;
    const RasterVertex* v[3] = {&va, &vb, &vc};
    std::int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(v[i]->x) || !std::isfinite(v[i]->y)) return;
        X[i] = std::llround(std::clamp<double>(v[i]->x, -kLimit, kLimit) * kSubpixels);
        Y[i] = std::llround(std::clamp<double>(v[i]->y, -kLimit, kLimit) * kSubpixels);
    }
    // Twice the signed area. Zero must stop here, since the attribute slopes divide by the same
    // determinant.
    std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return;
    if (area > 0) {  // one winding for the edge tests below
        // The vertex pointers swap along with the coordinates, so colours and uvs stay with their
        // corners.
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    Edge edges[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        Edge& e = edges[i];
        e.x0 = X[i];
        e.y0 = Y[i];
        e.dx = X[j] - X[i];
        e.dy = Y[j] - Y[i];
        // With y growing downwards and this winding, dy > 0 is a left edge and a flat edge with dx
        // < 0 is a top one. A centre exactly on an edge shared by two triangles passes for one and
        // fails for the other, so the seam is neither blended twice nor left open.
        const bool topLeft = e.dy > 0 || (e.dy == 0 && e.dx < 0);
        e.bias = topLeft ? 0 : -1;
    }

    // Rows and columns whose pixel centres can lie inside, within the clip.
    const std::int64_t half = 128;
    const auto [yMin, yMax] = std::minmax({Y[0], Y[1], Y[2]});
    const auto [xMin, xMax] = std::minmax({X[0], X[1], X[2]});
    // Row r has its centre at r * 256 + 128. For yMin = 300 and yMax = 900 the rows are 1 to 3,
    // with centres 384 to 896.
    const int row0 = static_cast<int>(std::max<std::int64_t>(CeilDiv(yMin - half, 256), m_clip.y0));
    const int row1 = static_cast<int>(std::min<std::int64_t>(FloorDiv(yMax - half, 256), m_clip.y1 - 1));
    const int col0 = static_cast<int>(std::max<std::int64_t>(CeilDiv(xMin - half, 256), m_clip.x0));
    const int col1 = static_cast<int>(std::min<std::int64_t>(FloorDiv(xMax - half, 256), m_clip.x1 - 1));
    if (row0 > row1 || col0 > col1) return;

    // Attribute planes over the snapped positions, in pixels.
    const double px[3] = {X[0] / kSubpixels, X[1] / kSubpixels, X[2] / kSubpixels};
    const double py[3] = {Y[0] / kSubpixels, Y[1] / kSubpixels, Y[2] / kSubpixels};
    const double det = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
    auto plane = [&](double f0, double f1, double f2) {
        Plane p;
        p.f0 = f0;
        p.dfdx = ((f1 - f0) * (py[2] - py[0]) - (f2 - f0) * (py[1] - py[0])) / det;
        p.dfdy = ((f2 - f0) * (px[1] - px[0]) - (f1 - f0) * (px[2] - px[0])) / det;
        return p;
    };

    const bool textured = m_sampler.texels != nullptr;
    Plane pu, pv;
    if (textured) {
        // Texel units, row 0 at the texture's top (v = 1).
        const double w = m_sampler.width, h = m_sampler.height;
        pu = plane(v[0]->u * w, v[1]->u * w, v[2]->u * w);
        pv = plane((1.0 - v[0]->v) * h, (1.0 - v[1]->v) * h, (1.0 - v[2]->v) * h);
    }
    const bool flat = v[0]->color == v[1]->color && v[0]->color == v[2]->color;
    Plane pc[4];
    Span sp{};
    const std::uint32_t tint[4] = {m_tint.r, m_tint.g, m_tint.b, m_tint.a};
    for (int k = 0; k < 4; ++k) sp.tint[k] = tint[k];
    auto channel = [](const Color32& c, int k) -> double {
        return k == 0 ? c.r : k == 1 ? c.g : k == 2 ? c.b : c.a;
    };
    if (flat) {
        for (int k = 0; k < 4; ++k) sp.flat[k] = Div255(static_cast<std::uint32_t>(channel(v[0]->color, k)) * tint[k]);
        // Zero alpha would change no pixel. Such a triangle also adds nothing to m_pixelsDrawn.
        if (sp.flat[3] == 0) return;
    } else {
        for (int k = 0; k < 4; ++k) {
            pc[k] = plane(channel(v[0]->color, k), channel(v[1]->color, k), channel(v[2]->color, k));
            sp.dc[k] = Fixed(pc[k].dfdx);
        }
    }
    if (textured) {
        sp.du = Fixed(pu.dfdx);
        sp.dv = Fixed(pv.dfdx);
    }
    const bool plain = flat && sp.flat[0] == 255 && sp.flat[1] == 255 && sp.flat[2] == 255 && sp.flat[3] == 255;
    const SpanFn fill = PickSpan(textured, m_sampler.filter == FilterMode::Bilinear,
                                 m_sampler.wrap == TextureWrapMode::Repeat, flat, plain);

    for (int row = row0; row <= row1; ++row) {
        const std::int64_t cy = static_cast<std::int64_t>(row) * 256 + half;
        std::int64_t lo = col0, hi = col1;
        for (const Edge& e : edges) {
            // Inside when a * column + b >= 0 for the pixel centre of that column.
            const std::int64_t a = e.dy * 256;
            // b is the edge value at column 0 and a its change per column. With a = 512 and b =
            // -700 the first column inside is 2, as 2 * 512 - 700 = 324 while column 1 gives -188.
            const std::int64_t b = (half - e.x0) * e.dy - (cy - e.y0) * e.dx + e.bias;
            if (a > 0) {
                lo = std::max(lo, CeilDiv(-b, a));
            } else if (a < 0) {
                hi = std::min(hi, FloorDiv(b, -a));
            } else if (b < 0) {
                // A horizontal edge accepts or rejects the whole row. The remaining edges can only
                // raise lo or lower hi, so the row stays empty.
                hi = lo - 1;
            }
        }
        if (lo > hi) continue;
        const double sx = static_cast<double>(lo) + 0.5, sy = static_cast<double>(row) + 0.5;
        sp.dst = m_target.row(row) + lo * 4;
        sp.count = static_cast<int>(hi - lo + 1);
        if (textured) {
            // Start values come from the planes for each row, so rounding in the fixed-point steps
            // builds up along one span and not down the triangle.
            sp.u = Fixed(pu.At(sx, sy, px[0], py[0]));
            sp.v = Fixed(pv.At(sx, sy, px[0], py[0]));
        }
        if (!flat) {
            for (int k = 0; k < 4; ++k) {
                sp.c[k] = Fixed(pc[k].At(sx, sy, px[0], py[0]));
            }
        }
        fill(sp, m_sampler);
        // Counts covered pixels, including those whose blended alpha turns out to be zero.
        m_pixelsDrawn += static_cast<std::uint64_t>(sp.count);
    }
}

}  // namespace ardel::engine::render
