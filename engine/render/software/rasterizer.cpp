#include "engine/render/software/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>

#include "engine/render/software/span_kernels.h"

namespace ardel::engine::render {

namespace {

// Positions snap to 1/256 pixel; coordinates beyond a million pixels are
// clamped, which keeps every edge product inside 64 bits.
constexpr double kSubpixels = 256.0;
constexpr double kLimit = 1 << 20;

// std::llround without the library call: halves away from zero, exact for
// the clamped magnitudes used here (far below 2^52).
inline std::int64_t Round(double x) {
    return x >= 0 ? static_cast<std::int64_t>(x + 0.5) : -static_cast<std::int64_t>(-x + 0.5);
}

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {  // d > 0
    std::int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}
std::int64_t CeilDiv(std::int64_t n, std::int64_t d) { return -FloorDiv(-n, d); }

// A 16.16 fixed-point value; huge or undefined inputs (uv far outside the
// texture, NaN) are held to a range the span steps cannot overflow.
std::int64_t Fixed(double value) {
    if (!std::isfinite(value)) return 0;
    return Round(std::clamp(value, -1e9, 1e9) * 65536.0);
}

struct Edge {
    std::int64_t x0, y0, dx, dy, bias;
};

// A value that varies linearly over the triangle.
struct Plane {
    double f0 = 0, dfdx = 0, dfdy = 0;
    double At(double x, double y, double x0, double y0) const { return f0 + dfdx * (x - x0) + dfdy * (y - y0); }
};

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
    if constexpr (Repeat) {
        std::int64_t m = i % n;
        return static_cast<int>(m < 0 ? m + n : m);
    } else {
        return static_cast<int>(std::clamp<std::int64_t>(i, 0, n - 1));
    }
}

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
                const std::int64_t su = sp.u - 0x8000, sv = sp.v - 0x8000;
                const std::uint32_t fx = static_cast<std::uint32_t>((su >> 8) & 0xff);
                const std::uint32_t fy = static_cast<std::uint32_t>((sv >> 8) & 0xff);
                const int x0 = Wrap<Repeat>(su >> 16, w), y0 = Wrap<Repeat>(sv >> 16, h);
                if ((fx | fy) == 0) {
                    // On a texel centre (unscaled images and glyphs): that texel alone.
                    const std::uint8_t* p = tex.texels + (static_cast<std::size_t>(y0) * w + x0) * 4;
                    t[0] = p[0];
                    t[1] = p[1];
                    t[2] = p[2];
                    t[3] = p[3];
                } else {
                    const int x1 = Wrap<Repeat>((su >> 16) + 1, w), y1 = Wrap<Repeat>((sv >> 16) + 1, h);
                    const std::uint8_t* r0 = tex.texels + static_cast<std::size_t>(y0) * w * 4;
                    const std::uint8_t* r1 = tex.texels + static_cast<std::size_t>(y1) * w * 4;
                    const std::uint8_t *p00 = r0 + x0 * 4, *p10 = r0 + x1 * 4, *p01 = r1 + x0 * 4, *p11 = r1 + x1 * 4;
                    for (int k = 0; k < 4; ++k) {
                        const std::uint32_t top = p00[k] * (256 - fx) + p10[k] * fx;
                        const std::uint32_t bottom = p01[k] * (256 - fx) + p11[k] * fx;
                        t[k] = (top * (256 - fy) + bottom * fy + 0x8000) >> 16;
                    }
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
            if (t[3] == 0) continue;  // nothing to lay over the pixel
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

// One texel per pixel, in order (an unscaled image or glyph row): the texels
// are read straight along their row, with the same fragment and blend.
// Transparent texels (most of a glyph's box) are passed over.
template <bool Plain>
void CopySpan(std::uint8_t* d, const std::uint8_t* texel, int count, const std::uint32_t (&flat)[4]) {
    for (int n = 0; n < count; ++n, d += 4, texel += 4) {
        if (texel[3] == 0) continue;
        std::uint32_t src[4];
        if constexpr (Plain) {
            for (int k = 0; k < 4; ++k) src[k] = texel[k];
        } else if ((texel[0] & texel[1] & texel[2]) == 255) {
            // White texels (a glyph atlas): the colour passes through as it is.
            src[0] = flat[0];
            src[1] = flat[1];
            src[2] = flat[2];
            src[3] = flat[3] == 255 ? texel[3] : Div255(texel[3] * flat[3]);
        } else {
            for (int k = 0; k < 4; ++k) src[k] = Div255(texel[k] * flat[k]);
        }
        // Blend's formula without its opaque shortcut, which mispredicts at
        // every glyph edge here (the formula gives the same bytes at 255).
        const std::uint32_t a = src[3], ia = 255 - a;
        d[0] = static_cast<std::uint8_t>(Div255(src[0] * a + d[0] * ia));
        d[1] = static_cast<std::uint8_t>(Div255(src[1] * a + d[1] * ia));
        d[2] = static_cast<std::uint8_t>(Div255(src[2] * a + d[2] * ia));
        d[3] = static_cast<std::uint8_t>(a + Div255(d[3] * ia));
    }
}

std::atomic<bool> g_simd{true};

constexpr std::int64_t kLaneLimit = std::int64_t{1} << 30;
// A 16.16 value and where count steps take it both fit a 32-bit lane.
inline bool FitsLanes(std::int64_t start, std::int64_t step, int count) {
    const std::int64_t end = start + step * count;
    return start > -kLaneLimit && start < kLaneLimit && end > -kLaneLimit && end < kLaneLimit && step > -kLaneLimit &&
           step < kLaneLimit;
}

// A bilinear span along a texel row pair (v constant across it, as along a
// row of an axis-aligned quad): the kernel blends the two rows once per
// texel column, then each pixel two neighbouring columns. False (nothing
// drawn) where it would not pay or the coordinates do not fit its lanes.
bool BilinearRow(Span& sp, const Sampler& tex, bool plain) {
    const std::int64_t su = sp.u - 0x8000, sv = sp.v - 0x8000;
    if (!FitsLanes(su, sp.du, sp.count)) return false;
    const int w = tex.width, h = tex.height;
    const int y0 = Wrap<false>(sv >> 16, h), y1 = Wrap<false>((sv >> 16) + 1, h);
    software::kernels::BilinearRowSpan k;
    k.dst = reinterpret_cast<std::uint32_t*>(sp.dst);
    k.count = sp.count;
    k.row0 = reinterpret_cast<const std::uint32_t*>(tex.texels) + static_cast<std::size_t>(y0) * w;
    k.row1 = reinterpret_cast<const std::uint32_t*>(tex.texels) + static_cast<std::size_t>(y1) * w;
    k.width = w;
    k.u = static_cast<std::int32_t>(su);
    k.du = static_cast<std::int32_t>(sp.du);
    k.fy = static_cast<std::uint32_t>((sv >> 8) & 0xff);
    for (int c = 0; c < 4; ++c) k.flat[c] = sp.flat[c];
    return software::kernels::BilinearRow(k, plain);
}

// The SIMD kernels where they apply (clamped textures, coordinates that fit
// 32-bit lanes), else the scalar loop; both give the same bytes.
template <bool Textured, bool Bilinear, bool Repeat, bool Flat, bool Plain = false>
void FastSpan(Span& sp, const Sampler& tex) {
    if constexpr (!Repeat) {
        if (g_simd.load(std::memory_order_relaxed)) {
            auto* dst = reinterpret_cast<std::uint32_t*>(sp.dst);
            if constexpr (!Textured && Flat) {
                if (sp.flat[3] == 255) {
                    const std::uint32_t pixel = sp.flat[0] | sp.flat[1] << 8 | sp.flat[2] << 16 | 0xFF000000u;
                    software::kernels::FillOpaque(dst, sp.count, pixel);
                } else {
                    software::kernels::BlendSolid(dst, sp.count, sp.flat);
                }
                return;
            }
            if constexpr (Textured && Bilinear && Flat) {
                if (sp.dv == 0 && BilinearRow(sp, tex, Plain)) return;
            }
            bool fits = true;
            software::kernels::TexturedSpan k;
            if constexpr (Textured) {
                fits = FitsLanes(sp.u, sp.du, sp.count) && FitsLanes(sp.v, sp.dv, sp.count);
                k.texels = reinterpret_cast<const std::uint32_t*>(tex.texels);
                k.width = tex.width;
                k.height = tex.height;
                k.u = static_cast<std::int32_t>(sp.u);
                k.v = static_cast<std::int32_t>(sp.v);
                k.du = static_cast<std::int32_t>(sp.du);
                k.dv = static_cast<std::int32_t>(sp.dv);
            }
            if constexpr (!Flat) {
                for (int c = 0; c < 4; ++c) {
                    fits = fits && FitsLanes(sp.c[c], sp.dc[c], sp.count);
                    k.c[c] = static_cast<std::int32_t>(sp.c[c]);
                    k.dc[c] = static_cast<std::int32_t>(sp.dc[c]);
                }
            }
            if (fits) {
                k.dst = dst;
                k.count = sp.count;
                for (int c = 0; c < 4; ++c) {
                    k.flat[c] = sp.flat[c];
                    k.tint[c] = sp.tint[c];
                }
                software::kernels::Textured(k, Bilinear, Flat, Plain);
                return;
            }
        }
    }
    FillSpan<Textured, Bilinear, Repeat, Flat, Plain>(sp, tex);
}

template <bool Plain>
void FastCopySpan(std::uint8_t* d, const std::uint8_t* texel, int count, const std::uint32_t (&flat)[4]) {
    if (g_simd.load(std::memory_order_relaxed)) {
        software::kernels::CopyTexels(reinterpret_cast<std::uint32_t*>(d), reinterpret_cast<const std::uint32_t*>(texel), count,
                            flat, Plain);
    } else {
        CopySpan<Plain>(d, texel, count, flat);
    }
}

using SpanFn = void (*)(Span&, const Sampler&);

SpanFn PickSpan(bool textured, bool bilinear, bool repeat, bool flat, bool plain) {
    if (!textured) return flat ? &FastSpan<false, false, false, true> : &FastSpan<false, false, false, false>;
    if (plain) {
        if (bilinear) return repeat ? &FastSpan<true, true, true, true, true> : &FastSpan<true, true, false, true, true>;
        return repeat ? &FastSpan<true, false, true, true, true> : &FastSpan<true, false, false, true, true>;
    }
    if (bilinear) {
        if (repeat) return flat ? &FastSpan<true, true, true, true> : &FastSpan<true, true, true, false>;
        return flat ? &FastSpan<true, true, false, true> : &FastSpan<true, true, false, false>;
    }
    if (repeat) return flat ? &FastSpan<true, false, true, true> : &FastSpan<true, false, true, false>;
    return flat ? &FastSpan<true, false, false, true> : &FastSpan<true, false, false, false>;
}

}  // namespace

void Rasterizer::SetSimd(bool on) { g_simd.store(on, std::memory_order_relaxed); }
bool Rasterizer::simd() { return g_simd.load(std::memory_order_relaxed); }
const char* Rasterizer::SimdTarget() { return software::kernels::TargetName(); }

Sampler Sampler::Of(const Texture2D* texture) { return Of(TextureRef::Of(texture)); }

Sampler Sampler::Of(const TextureRef& t) { return {t.texels, t.width, t.height, t.filter, t.wrap}; }

Rasterizer::Rasterizer(Image& target) : m_target(target) {
    SetClip(std::nullopt);
    SetScissor(std::nullopt);
}

void Rasterizer::SetScissor(std::optional<PixelRect> scissor) {
    const PixelRect whole{0, 0, m_target.width(), m_target.height()};
    m_scissor = scissor ? scissor->Intersect(whole) : whole;
}

void Rasterizer::SetClip(std::optional<PixelRect> clip) {
    PixelRect whole{0, 0, m_target.width(), m_target.height()};
    if (!clip) {
        m_clip = whole;
        return;
    }
    m_clip = {std::max(clip->x0, 0), std::max(clip->y0, 0), std::min(clip->x1, whole.x1), std::min(clip->y1, whole.y1)};
}

void Rasterizer::DrawIndexed(std::span<const RasterVertex> vertices, std::span<const std::uint32_t> indices) {
    const std::size_t n = vertices.size();
    // Rows a triangle may touch, widened for rounding: triangles wholly
    // above or below the scissor (another band's) are passed over here.
    const float top = static_cast<float>(m_scissor.y0) - 1.0f, bottom = static_cast<float>(m_scissor.y1) + 1.0f;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= n || b >= n || c >= n) continue;
        // A quad as the vertex buffer builder writes it: (0 1 2) (2 3 0).
        const bool quad = i + 5 < indices.size() && indices[i + 3] == c && indices[i + 5] == a && indices[i + 4] < n;
        const float ya = vertices[a].y, yb = vertices[b].y, yc = vertices[c].y;
        float lo = std::min({ya, yb, yc}), hi = std::max({ya, yb, yc});
        if (quad) {
            lo = std::min(lo, vertices[indices[i + 4]].y);
            hi = std::max(hi, vertices[indices[i + 4]].y);
        }
        if (hi < top || lo > bottom) {  // false for NaN: those go the long way
            if (quad) i += 3;
            continue;
        }
        if (quad && DrawAxisQuad(vertices[a], vertices[b], vertices[c], vertices[indices[i + 4]])) {
            i += 3;
            continue;
        }
        DrawTriangle(vertices[a], vertices[b], vertices[c]);
    }
}

bool Rasterizer::DrawAxisQuad(const RasterVertex& bl, const RasterVertex& tl, const RasterVertex& tr,
                              const RasterVertex& br) {
    const RasterVertex* q[4] = {&bl, &tl, &tr, &br};
    std::int64_t X[4], Y[4];
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(q[i]->x) || !std::isfinite(q[i]->y)) return false;
        X[i] = Round(std::clamp<double>(q[i]->x, -kLimit, kLimit) * kSubpixels);
        Y[i] = Round(std::clamp<double>(q[i]->y, -kLimit, kLimit) * kSubpixels);
    }
    // Left and right sides vertical, bottom and top horizontal, and the uvs
    // following the same axes; one colour.
    if (X[0] != X[1] || X[2] != X[3] || Y[0] != Y[3] || Y[1] != Y[2]) return false;
    if (bl.u != tl.u || tr.u != br.u || bl.v != br.v || tl.v != tr.v) return false;
    if (!(bl.color == tl.color && bl.color == tr.color && bl.color == br.color)) return false;
    if (X[0] == X[2] || Y[0] == Y[1]) return true;  // no area: nothing to draw
    if (m_clip.x0 >= m_clip.x1 || m_clip.y0 >= m_clip.y1) return true;

    // Pixel centres in [xMin, xMax) x [yMin, yMax): left and top edges
    // inclusive, right and bottom exclusive, as the triangles' rule gives.
    const std::int64_t half = 128;
    const std::int64_t xMin = std::min(X[0], X[2]), xMax = std::max(X[0], X[2]);
    const std::int64_t yMin = std::min(Y[0], Y[1]), yMax = std::max(Y[0], Y[1]);
    const int col0 = static_cast<int>(std::max<std::int64_t>(CeilDiv(xMin - half, 256), m_clip.x0));
    const int col1 = static_cast<int>(std::min<std::int64_t>(CeilDiv(xMax - half, 256) - 1, m_clip.x1 - 1));
    const int row0 = static_cast<int>(std::max<std::int64_t>(CeilDiv(yMin - half, 256), m_clip.y0));
    const int row1 = static_cast<int>(std::min<std::int64_t>(CeilDiv(yMax - half, 256) - 1, m_clip.y1 - 1));
    if (col0 > col1 || row0 > row1) return true;
    // The scissor cuts columns after the span's start is known.
    const int cut0 = std::max(col0, m_scissor.x0), cut1 = std::min(col1, m_scissor.x1 - 1);
    const int rowFirst = std::max(row0, m_scissor.y0), rowLast = std::min(row1, m_scissor.y1 - 1);
    if (cut0 > cut1 || rowFirst > rowLast) return true;
    const int skip = cut0 - col0;

    Span sp{};
    const std::uint32_t tint[4] = {m_tint.r, m_tint.g, m_tint.b, m_tint.a};
    const std::uint32_t colour[4] = {bl.color.r, bl.color.g, bl.color.b, bl.color.a};
    for (int k = 0; k < 4; ++k) {
        sp.tint[k] = tint[k];
        sp.flat[k] = Div255(colour[k] * tint[k]);
    }
    if (sp.flat[3] == 0) return true;
    const bool textured = m_sampler.texels != nullptr;
    // u along x, v along y (texel units, row 0 at the texture's top), over the snapped positions.
    const double xl = static_cast<double>(X[0]) / kSubpixels, xr = static_cast<double>(X[2]) / kSubpixels;
    const double yb = static_cast<double>(Y[0]) / kSubpixels, yt = static_cast<double>(Y[1]) / kSubpixels;
    const double w = m_sampler.width, h = m_sampler.height;
    const double ul = bl.u * w, ur = br.u * w;
    const double vb = (1.0 - bl.v) * h, vt = (1.0 - tl.v) * h;
    const double dudx = (ur - ul) / (xr - xl), dvdy = (vt - vb) / (yt - yb);
    if (textured) {
        sp.du = Fixed(dudx);
        sp.dv = 0;
    }
    const bool plain = sp.flat[0] == 255 && sp.flat[1] == 255 && sp.flat[2] == 255 && sp.flat[3] == 255;
    const SpanFn fill = PickSpan(textured, m_sampler.filter == FilterMode::Bilinear,
                                 m_sampler.wrap == TextureWrapMode::Repeat, true, plain);
    const double sx = static_cast<double>(col0) + 0.5;
    const std::int64_t u0 = Fixed(ul + (sx - xl) * dudx);
    // Texel centres on pixel centres, one texel per pixel along x, and the
    // whole row inside the texture: each row is a straight copy of texels.
    const std::int64_t firstTexel = u0 >> 16;
    const bool copyable = textured && sp.du == 65536 && (u0 & 0xFFFF) == 0x8000 && firstTexel >= 0 &&
                          firstTexel + (col1 - col0) < m_sampler.width;
    for (int row = rowFirst; row <= rowLast; ++row) {
        sp.dst = m_target.row(row) + cut0 * 4;
        sp.count = cut1 - cut0 + 1;
        if (textured) {
            sp.u = u0 + sp.du * skip;
            sp.v = Fixed(vb + (static_cast<double>(row) + 0.5 - yb) * dvdy);
            const std::int64_t texelRow = sp.v >> 16;
            if (copyable && (sp.v & 0xFFFF) == 0x8000 && texelRow >= 0 && texelRow < m_sampler.height) {
                const std::uint8_t* texel =
                    m_sampler.texels + (static_cast<std::size_t>(texelRow) * m_sampler.width + firstTexel + skip) * 4;
                if (plain) {
                    FastCopySpan<true>(sp.dst, texel, sp.count, sp.flat);
                } else {
                    FastCopySpan<false>(sp.dst, texel, sp.count, sp.flat);
                }
                m_pixelsDrawn += static_cast<std::uint64_t>(sp.count);
                continue;
            }
        }
        fill(sp, m_sampler);
        m_pixelsDrawn += static_cast<std::uint64_t>(sp.count);
    }
    return true;
}

void Rasterizer::DrawTriangle(const RasterVertex& va, const RasterVertex& vb, const RasterVertex& vc) {
    if (m_clip.x0 >= m_clip.x1 || m_clip.y0 >= m_clip.y1 || m_scissor.empty()) return;
    const RasterVertex* v[3] = {&va, &vb, &vc};
    std::int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(v[i]->x) || !std::isfinite(v[i]->y)) return;
        X[i] = Round(std::clamp<double>(v[i]->x, -kLimit, kLimit) * kSubpixels);
        Y[i] = Round(std::clamp<double>(v[i]->y, -kLimit, kLimit) * kSubpixels);
    }
    std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return;
    if (area > 0) {  // one winding for the edge tests below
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
        const bool topLeft = e.dy > 0 || (e.dy == 0 && e.dx < 0);
        e.bias = topLeft ? 0 : -1;
    }

    // Rows and columns whose pixel centres can lie inside, within the clip.
    const std::int64_t half = 128;
    const auto [yMin, yMax] = std::minmax({Y[0], Y[1], Y[2]});
    const auto [xMin, xMax] = std::minmax({X[0], X[1], X[2]});
    const int row0 = static_cast<int>(
        std::max<std::int64_t>(CeilDiv(yMin - half, 256), std::max(m_clip.y0, m_scissor.y0)));
    const int row1 = static_cast<int>(
        std::min<std::int64_t>(FloorDiv(yMax - half, 256), std::min(m_clip.y1, m_scissor.y1) - 1));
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
            const std::int64_t b = (half - e.x0) * e.dy - (cy - e.y0) * e.dx + e.bias;
            if (a > 0) {
                lo = std::max(lo, CeilDiv(-b, a));
            } else if (a < 0) {
                hi = std::min(hi, FloorDiv(b, -a));
            } else if (b < 0) {
                hi = lo - 1;
            }
        }
        if (lo > hi) continue;
        // The scissor cuts the span after its start is known (the same steps
        // as drawing it whole).
        const std::int64_t cutLo = std::max<std::int64_t>(lo, m_scissor.x0);
        const std::int64_t cutHi = std::min<std::int64_t>(hi, m_scissor.x1 - 1);
        if (cutLo > cutHi) continue;
        const std::int64_t skip = cutLo - lo;
        const double sx = static_cast<double>(lo) + 0.5, sy = static_cast<double>(row) + 0.5;
        sp.dst = m_target.row(row) + cutLo * 4;
        sp.count = static_cast<int>(cutHi - cutLo + 1);
        if (textured) {
            sp.u = Fixed(pu.At(sx, sy, px[0], py[0])) + sp.du * skip;
            sp.v = Fixed(pv.At(sx, sy, px[0], py[0])) + sp.dv * skip;
        }
        if (!flat) {
            for (int k = 0; k < 4; ++k) {
                sp.c[k] = Fixed(pc[k].At(sx, sy, px[0], py[0])) + sp.dc[k] * skip;
            }
        }
        fill(sp, m_sampler);
        m_pixelsDrawn += static_cast<std::uint64_t>(sp.count);
    }
}

}  // namespace ardel::engine::render
