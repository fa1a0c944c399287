// Compiled once per instruction set by Highway's foreach_target (this file
// includes itself); the functions at the end pick the best one at run time.
// Highway's debug checks (on under the sanitizers) report through libhwy.so,
// which this program does not link; the kernels are checked against the
// scalar loops instead.
#ifndef HWY_IS_DEBUG_BUILD
#define HWY_IS_DEBUG_BUILD 0
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/render/software/span_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/render/software/span_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace ardel::engine::render::software::kernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DU = hn::ScalableTag<std::uint32_t>;
using DI = hn::RebindToSigned<DU>;
using VU = hn::Vec<DU>;
using VI = hn::Vec<DI>;

// x/255 rounded to nearest, exact for x in 0..255*255 (as the scalar Div255).
template <class D, class V>
HWY_INLINE V Div255(D d, V x) {
    const V t = hn::Add(x, hn::Set(d, 128));
    return hn::ShiftRight<8>(hn::Add(t, hn::ShiftRight<8>(t)));
}

template <int K>
HWY_INLINE VU Channel(DU d, VU px) {
    return hn::And(hn::ShiftRight<8 * K>(px), hn::Set(d, 0xFFu));
}

// src (four channel vectors, each 0..255) laid over dst:
// rgb = (s * a + d * (255 - a)) / 255, alpha = a + d * (255 - a) / 255.
HWY_INLINE VU Over(DU d, VU s0, VU s1, VU s2, VU a, VU dst) {
    const VU ia = hn::Sub(hn::Set(d, 255u), a);
    const VU o0 = Div255(d, hn::Add(hn::Mul(s0, a), hn::Mul(Channel<0>(d, dst), ia)));
    const VU o1 = Div255(d, hn::Add(hn::Mul(s1, a), hn::Mul(Channel<1>(d, dst), ia)));
    const VU o2 = Div255(d, hn::Add(hn::Mul(s2, a), hn::Mul(Channel<2>(d, dst), ia)));
    const VU o3 = Div255(d, hn::Add(hn::Mul(a, hn::Set(d, 255u)), hn::Mul(Channel<3>(d, dst), ia)));
    return hn::Or(hn::Or(o0, hn::ShiftLeft<8>(o1)), hn::Or(hn::ShiftLeft<16>(o2), hn::ShiftLeft<24>(o3)));
}

// Runs body(dst vector, lane offset) over count pixels; the last partial
// vector goes through a small buffer, so no lane reads or writes past the span.
template <class Body>
HWY_INLINE void ForPixels(std::uint32_t* dst, int count, const Body& body) {
    const DU d;
    const int n = static_cast<int>(hn::Lanes(d));
    int i = 0;
    for (; i + n <= count; i += n) hn::StoreU(body(hn::LoadU(d, dst + i), i), d, dst + i);
    if (i < count) {
        HWY_ALIGN std::uint32_t buf[HWY_LANES(std::uint32_t)] = {};
        const auto rest = static_cast<std::size_t>(count - i);
        std::memcpy(buf, dst + i, rest * 4);
        hn::Store(body(hn::Load(d, buf), i), d, buf);
        std::memcpy(dst + i, buf, rest * 4);
    }
}

void FillOpaque(std::uint32_t* dst, int count, std::uint32_t pixel) {
    const DU d;
    const VU v = hn::Set(d, pixel);
    const int n = static_cast<int>(hn::Lanes(d));
    int i = 0;
    for (; i + n <= count; i += n) hn::StoreU(v, d, dst + i);
    for (; i < count; ++i) dst[i] = pixel;
}

void BlendSolid(std::uint32_t* dst, int count, const std::uint32_t (&flat)[4]) {
    // Sixteen-bit lanes: each channel is s * a (255 * a for alpha) plus
    // dst * (255 - a), over twice the pixels a 32-bit lane vector holds.
    const hn::ScalableTag<std::uint16_t> d16;
    const hn::RebindToSigned<decltype(d16)> di16;
    const hn::Rebind<std::uint8_t, decltype(d16)> d8;
    const std::uint32_t a = flat[3];
    HWY_ALIGN std::uint16_t pattern[HWY_LANES(std::uint16_t)];
    const int lanes = static_cast<int>(hn::Lanes(d16));
    for (int k = 0; k < lanes; ++k) {
        const int c = k & 3;
        pattern[k] = static_cast<std::uint16_t>((c == 3 ? 255 : flat[c]) * a);
    }
    const auto s = hn::Load(d16, pattern);
    const auto ia = hn::Set(d16, static_cast<std::uint16_t>(255 - a));
    const auto r128 = hn::Set(d16, 128);
    auto* bytes = reinterpret_cast<std::uint8_t*>(dst);
    // Zero on a one-lane target, which takes the 32-bit loop below only.
    const int perVector = lanes / 4;
    int i = 0;
    for (; perVector > 0 && i + perVector <= count; i += perVector) {
        const auto px = hn::PromoteTo(d16, hn::LoadU(d8, bytes + i * 4));
        const auto t = hn::Add(hn::Add(s, hn::Mul(px, ia)), r128);
        const auto o = hn::ShiftRight<8>(hn::Add(t, hn::ShiftRight<8>(t)));
        hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di16, o)), d8, bytes + i * 4);
    }
    if (i < count) {
        const DU d;
        const VU s0 = hn::Set(d, flat[0]), s1 = hn::Set(d, flat[1]), s2 = hn::Set(d, flat[2]), sa = hn::Set(d, a);
        ForPixels(dst + i, count - i, [&](VU px, int) { return Over(d, s0, s1, s2, sa, px); });
    }
}

template <bool Plain>
void CopyTexelsT(std::uint32_t* dst, const std::uint32_t* texels, int count, const std::uint32_t (&flat)[4]) {
    const DU d;
    const VU f0 = hn::Set(d, flat[0]), f1 = hn::Set(d, flat[1]), f2 = hn::Set(d, flat[2]), f3 = hn::Set(d, flat[3]);
    const int n = static_cast<int>(hn::Lanes(d));
    auto body = [&](VU px, VU t) {
        VU s0 = Channel<0>(d, t), s1 = Channel<1>(d, t), s2 = Channel<2>(d, t), s3 = Channel<3>(d, t);
        if constexpr (!Plain) {
            s0 = Div255(d, hn::Mul(s0, f0));
            s1 = Div255(d, hn::Mul(s1, f1));
            s2 = Div255(d, hn::Mul(s2, f2));
            s3 = Div255(d, hn::Mul(s3, f3));
        }
        return Over(d, s0, s1, s2, s3, px);
    };
    int i = 0;
    for (; i + n <= count; i += n) {
        const VU t = hn::LoadU(d, texels + i);
        // Transparent texels (most of a glyph's box) leave the pixels alone.
        if (hn::AllTrue(d, hn::Eq(hn::ShiftRight<24>(t), hn::Zero(d)))) continue;
        hn::StoreU(body(hn::LoadU(d, dst + i), t), d, dst + i);
    }
    if (i < count) {
        HWY_ALIGN std::uint32_t tex[HWY_LANES(std::uint32_t)] = {};
        std::memcpy(tex, texels + i, static_cast<std::size_t>(count - i) * 4);
        const VU t = hn::Load(d, tex);
        ForPixels(dst + i, count - i, [&](VU px, int) { return body(px, t); });
    }
}

void CopyTexels(std::uint32_t* dst, const std::uint32_t* texels, int count, const std::uint32_t (&flat)[4], bool plain) {
    if (plain) {
        CopyTexelsT<true>(dst, texels, count, flat);
    } else {
        CopyTexelsT<false>(dst, texels, count, flat);
    }
}

// ---- bilinear along one texel row pair ----------------------------------
//
// The 16.16 bilinear value is (sum of texel * weight, the weights summing to
// 65536, + 0x8000) >> 16. With the rows blended first, V = r0 * (256 - fy) +
// r1 * fy per channel (at most 65280), and V = 256 * H + L split in bytes, the
// sum is 256 * A + B, where A = H0 * (256 - fx) + H1 * fx and B likewise from
// L: both fit 16 bits, and the value is (A + (B >> 8) + 128) >> 8, which an
// average of A and (B >> 8) + 127 takes without overflow. A is taken as
// (H0 << 8) + (H1 - H0) * fx, wrapping in 16 bits: the result fits, so the
// wrapped terms give it exactly, with one product instead of two. Each
// 32-bit pixel holds two channels in 16-bit halves (R and B, G and A), and
// the result is the bytes of the 32-bit formula. (Not on the one-lane
// fallback, which has no 16-bit halves of a lane: the Textured loop draws
// these there.)
#if HWY_TARGET == HWY_SCALAR
bool BilinearRow(const BilinearRowSpan&, bool) { return false; }
#else

using D16 = hn::Repartition<std::uint16_t, DU>;
using V16 = hn::Vec<D16>;

// x / 255 rounded, in 16-bit lanes (x at most 255 * 255): the scalar
// Div255's (t + (t >> 8)) >> 8 with t = x + 128 equals (t * 257) >> 16.
HWY_INLINE V16 Div255x16(D16 d16, V16 x) {
    return hn::MulHigh(hn::Add(x, hn::Set(d16, 128)), hn::Set(d16, 257));
}

// Per pair of neighbouring columns j, j + 1: the base (H0 << 8) and step
// (H1 - H0) of A for the R,B and G,A halves, and the same of L for B.
enum Part { kPRB, kDRB, kPGA, kDGA, kQRB, kERB, kQGA, kEGA, kParts };

// Where each vector of pixels reads: the first pair of its window, each
// lane's pair in it, and each lane's fx in both 16-bit halves. The same for
// every row of an axis-aligned quad, so kept while u, du and count stay.
struct RowLayout {
    std::int32_t u = 0, du = 0;
    int count = -1;
    std::int64_t lo = 0;
    std::vector<std::int32_t> base;
    std::vector<std::uint32_t> idx, w;  // a vector's lanes each
};

void Layout(RowLayout& lay, const BilinearRowSpan& sp, std::int64_t lo) {
    if (lay.count == sp.count && lay.u == sp.u && lay.du == sp.du && lay.lo == lo) return;
    const DU d;
    const DI di;
    const hn::Repartition<std::uint8_t, DU> d8;
    const int n = static_cast<int>(hn::Lanes(d));
    const auto vectors = static_cast<std::size_t>((sp.count + n - 1) / n);
    lay.base.resize(vectors);
    lay.idx.resize(vectors * static_cast<std::size_t>(n));
    lay.w.resize(vectors * static_cast<std::size_t>(n));
    // fx is byte 1 of u: into bytes 0 and 2, zero above each (byte indices
    // count within each 16-byte block).
    HWY_ALIGN std::uint8_t fxBytes[HWY_LANES(std::uint8_t)];
    for (int k = 0; k < static_cast<int>(hn::Lanes(d8)); ++k) fxBytes[k] = (k & 1) ? 0x80 : static_cast<std::uint8_t>((k & 12) + 1);
    const auto fxBoth = hn::Load(d8, fxBytes);
    const VI iota = hn::Mul(hn::Iota(di, 0), hn::Set(di, sp.du));
    const VI lastIdx = hn::Set(di, n - 1), zero = hn::Zero(di);
    for (std::size_t v = 0; v < vectors; ++v) {
        const int i = static_cast<int>(v) * n;
        const int here = std::min(n, sp.count - i);
        const std::int64_t uA = sp.u + static_cast<std::int64_t>(sp.du) * i;
        const std::int64_t uB = uA + static_cast<std::int64_t>(sp.du) * (here - 1);
        const std::int64_t base = (std::min(uA, uB) >> 16) - lo;
        const VI u = hn::Add(hn::Set(di, static_cast<std::int32_t>(uA)), iota);
        // Lanes past the span's end are kept inside the window.
        const VI idx = hn::Min(hn::Max(hn::Sub(hn::ShiftRight<16>(u), hn::Set(di, static_cast<std::int32_t>(lo + base))), zero),
                               lastIdx);
        lay.base[v] = static_cast<std::int32_t>(base);
        hn::StoreU(hn::BitCast(d, idx), d, lay.idx.data() + i);
        hn::StoreU(hn::BitCast(d, hn::TableLookupBytesOr0(hn::BitCast(d8, u), fxBoth)), d, lay.w.data() + i);
    }
    lay.u = sp.u;
    lay.du = sp.du;
    lay.count = sp.count;
    lay.lo = lo;
}

template <bool Plain, bool Opaque>
void BilinearRowT(const BilinearRowSpan& sp, std::uint32_t* const (&part)[kParts], const RowLayout& lay) {
    const DU d;
    const D16 d16;
    const hn::Repartition<std::uint8_t, DU> d8;
    const int n = static_cast<int>(hn::Lanes(d));
    const VU m = hn::Set(d, 0x00FF00FFu), m255 = hn::Set(d, 0xFFu);
    const VU flatRB = hn::Set(d, sp.flat[0] | sp.flat[2] << 16), flatGA = hn::Set(d, sp.flat[1] | sp.flat[3] << 16);
    // The alpha half of each pixel into both halves (indices within each
    // 16-byte block).
    HWY_ALIGN std::uint8_t alphaBytes[HWY_LANES(std::uint8_t)];
    for (int k = 0; k < static_cast<int>(hn::Lanes(d8)); ++k) alphaBytes[k] = static_cast<std::uint8_t>((k & 12) + 2 + (k & 1));
    const auto alphaBoth = hn::Load(d8, alphaBytes);
    HWY_ALIGN std::uint32_t buf[HWY_LANES(std::uint32_t)];
    const std::int32_t* bases = lay.base.data();
    const std::uint32_t* idxs = lay.idx.data();
    const std::uint32_t* ws = lay.w.data();
    for (int i = 0, v = 0; i < sp.count; i += n, ++v) {
        const int here = std::min(n, sp.count - i);
        const std::int32_t base = bases[v];
        const auto ind = hn::IndicesFromVec(d, hn::LoadU(d, idxs + i));
        auto at = [&](Part k) { return hn::BitCast(d16, hn::TableLookupLanes(hn::LoadU(d, part[k] + base), ind)); };
        const V16 w = hn::BitCast(d16, hn::LoadU(d, ws + i));
        // The A parts carry the + 127 of the average already.
        const V16 arb = hn::Add(at(kPRB), hn::Mul(at(kDRB), w));
        const V16 aga = hn::Add(at(kPGA), hn::Mul(at(kDGA), w));
        const V16 brb = hn::Add(at(kQRB), hn::Mul(at(kERB), w));
        const V16 bga = hn::Add(at(kQGA), hn::Mul(at(kEGA), w));
        V16 trb = hn::ShiftRight<7>(hn::AverageRound(arb, hn::ShiftRight<8>(brb)));
        V16 tga = hn::ShiftRight<7>(hn::AverageRound(aga, hn::ShiftRight<8>(bga)));
        VU out;
        if constexpr (Opaque) {
            out = hn::Or(hn::BitCast(d, trb), hn::ShiftLeft<8>(hn::BitCast(d, tga)));
        } else {
            if constexpr (!Plain) {
                trb = Div255x16(d16, hn::Mul(trb, hn::BitCast(d16, flatRB)));
                tga = Div255x16(d16, hn::Mul(tga, hn::BitCast(d16, flatGA)));
            }
            // Laid over the pixels: rgb * a + dst * (255 - a), alpha * 255 +
            // dst alpha * (255 - a), each / 255.
            const VU a2 = hn::BitCast(d, hn::TableLookupBytes(hn::BitCast(d8, tga), alphaBoth));
            const VU ia = hn::Sub(m, a2);
            const VU aAlpha = hn::Or(hn::And(a2, m255), hn::Set(d, 0x00FF0000u));
            VU px;
            if (here == n) {
                px = hn::LoadU(d, sp.dst + i);
            } else {
                std::memcpy(buf, sp.dst + i, static_cast<std::size_t>(here) * 4);
                px = hn::Load(d, buf);
            }
            const V16 orb = Div255x16(d16, hn::Add(hn::Mul(trb, hn::BitCast(d16, a2)),
                                                   hn::Mul(hn::BitCast(d16, hn::And(px, m)), hn::BitCast(d16, ia))));
            const V16 oga = Div255x16(d16, hn::Add(hn::Mul(tga, hn::BitCast(d16, aAlpha)),
                                                   hn::Mul(hn::BitCast(d16, hn::And(hn::ShiftRight<8>(px), m)),
                                                           hn::BitCast(d16, ia))));
            out = hn::Or(hn::BitCast(d, orb), hn::ShiftLeft<8>(hn::BitCast(d, oga)));
        }
        if (here == n) {
            hn::StoreU(out, d, sp.dst + i);
        } else {
            hn::Store(out, d, buf);
            std::memcpy(sp.dst + i, buf, static_cast<std::size_t>(here) * 4);
        }
    }
}

bool BilinearRow(const BilinearRowSpan& sp, bool plain) {
    if (sp.count <= 0 || sp.width <= 0) return true;
    if (sp.du > 0x10000 || sp.du < -0x10000) return false;
    const std::int64_t uLast = sp.u + static_cast<std::int64_t>(sp.du) * (sp.count - 1);
    const std::int64_t lo = std::min<std::int64_t>(sp.u, uLast) >> 16, hi = std::max<std::int64_t>(sp.u, uLast) >> 16;
    // Columns lo .. hi + 1, the ones outside the texture repeating its edge.
    const std::int64_t columns = hi - lo + 2, pairs = columns - 1;
    // Worth it where a column serves two pixels or more (a stretched
    // texture); at one texel a pixel the gathering kernel is faster.
    if (columns * 2 > sp.count) return false;
    const DU d;
    const D16 d16;
    const int n = static_cast<int>(hn::Lanes(d));
    const VU m = hn::Set(d, 0x00FF00FFu);
    // H and L of each column (then the pairs' parts), the vectors' reach
    // past the end padded.
    const auto stride = static_cast<std::size_t>(columns + n);
    thread_local std::vector<std::uint32_t> scratch;
    if (scratch.size() < stride * (2 + kParts)) scratch.resize(stride * (2 + kParts));
    std::uint32_t* hs = scratch.data();
    std::uint32_t* ls = hs + stride;
    std::uint32_t* part[kParts];
    for (int k = 0; k < kParts; ++k) part[k] = ls + stride * (1 + k);

    const V16 wy = hn::Set(d16, static_cast<std::uint16_t>(sp.fy)), iwy = hn::Set(d16, static_cast<std::uint16_t>(256 - sp.fy));
    auto column = [&](VU t0, VU t1, VU& h, VU& l) {
        const V16 vrb = hn::Add(hn::Mul(hn::BitCast(d16, hn::And(t0, m)), iwy), hn::Mul(hn::BitCast(d16, hn::And(t1, m)), wy));
        const V16 vga = hn::Add(hn::Mul(hn::BitCast(d16, hn::And(hn::ShiftRight<8>(t0), m)), iwy),
                                hn::Mul(hn::BitCast(d16, hn::And(hn::ShiftRight<8>(t1), m)), wy));
        h = hn::Or(hn::BitCast(d, hn::ShiftRight<8>(vrb)), hn::AndNot(m, hn::BitCast(d, vga)));
        l = hn::Or(hn::And(hn::BitCast(d, vrb), m), hn::ShiftLeft<8>(hn::And(hn::BitCast(d, vga), m)));
    };
    const int last = sp.width - 1;
    // The texture's columns inside lo .. hi + 1 a vector at a time; the
    // edges and a partial vector one at a time.
    const std::int64_t first = std::max<std::int64_t>(lo, 0), end = std::min<std::int64_t>(hi + 1, last) + 1;
    auto one = [&](std::int64_t j) {
        const auto x = static_cast<std::size_t>(std::clamp<std::int64_t>(lo + j, 0, last));
        VU h, l;
        column(hn::Set(d, sp.row0[x]), hn::Set(d, sp.row1[x]), h, l);
        hs[j] = hn::GetLane(h);
        ls[j] = hn::GetLane(l);
    };
    std::int64_t j = 0;
    for (; j < columns && lo + j < first; ++j) one(j);
    for (; lo + j + n <= end; j += n) {
        const auto x = static_cast<std::size_t>(lo + j);
        VU h, l;
        column(hn::LoadU(d, sp.row0 + x), hn::LoadU(d, sp.row1 + x), h, l);
        hn::StoreU(h, d, hs + j);
        hn::StoreU(l, d, ls + j);
    }
    for (; j < columns; ++j) one(j);
    for (; j < static_cast<std::int64_t>(stride); ++j) {
        hs[j] = hs[columns - 1];
        ls[j] = ls[columns - 1];
    }
    // The pairs' parts, whole vectors (the padding makes the last ones
    // harmless copies).
    // And whether every column is opaque: H alpha 255 and L alpha 0 (the
    // padding repeats real columns).
    VU allH = hn::Set(d, ~0u), anyL = hn::Zero(d);
    for (std::int64_t k = 0; k < pairs; k += n) {
        const VU h0 = hn::LoadU(d, hs + k), h1 = hn::LoadU(d, hs + k + 1);
        const VU l0 = hn::LoadU(d, ls + k), l1 = hn::LoadU(d, ls + k + 1);
        allH = hn::And(allH, hn::And(h0, h1));
        anyL = hn::Or(anyL, hn::Or(l0, l1));
        // A's base takes the average's + 127 (A + 127 still fits 16 bits).
        auto put = [&](Part pBase, Part pStep, VU a0, VU a1, V16 plus) {
            const V16 x0 = hn::BitCast(d16, a0), x1 = hn::BitCast(d16, a1);
            hn::StoreU(hn::BitCast(d, hn::Add(hn::ShiftLeft<8>(x0), plus)), d, part[pBase] + k);
            hn::StoreU(hn::BitCast(d, hn::Sub(x1, x0)), d, part[pStep] + k);
        };
        const V16 r127 = hn::Set(d16, 127), none = hn::Zero(d16);
        put(kPRB, kDRB, hn::And(h0, m), hn::And(h1, m), r127);
        put(kPGA, kDGA, hn::And(hn::ShiftRight<8>(h0), m), hn::And(hn::ShiftRight<8>(h1), m), r127);
        put(kQRB, kERB, hn::And(l0, m), hn::And(l1, m), none);
        put(kQGA, kEGA, hn::And(hn::ShiftRight<8>(l0), m), hn::And(hn::ShiftRight<8>(l1), m), none);
    }
    // Pixel windows reach n - 1 pairs past the last one used.
    for (int k = 0; k < kParts; ++k) {
        for (std::int64_t q = (pairs + n - 1) / n * n; q < pairs + n; ++q) part[k][q] = part[k][pairs - 1];
    }
    thread_local RowLayout layout;
    Layout(layout, sp, lo);
    if (plain) {
        // Opaque columns (H alpha 255, L alpha 0) give opaque texels, which
        // replace the pixels.
        const VU alpha = hn::Set(d, 0xFF000000u);
        if (hn::AllTrue(d, hn::Eq(hn::And(allH, alpha), alpha)) && hn::AllTrue(d, hn::Eq(hn::And(anyL, alpha), hn::Zero(d)))) {
            BilinearRowT<true, true>(sp, part, layout);
        } else {
            BilinearRowT<true, false>(sp, part, layout);
        }
    } else {
        BilinearRowT<false, false>(sp, part, layout);
    }
    return true;
}
#endif

template <bool HasTexture, bool Bilinear, bool Flat, bool Plain>
void TexturedT(const TexturedSpan& sp) {
    const DU d;
    const DI di;
    const VI iota = hn::Iota(di, 0);
    const VI du = hn::Set(di, sp.du), dv = hn::Set(di, sp.dv);
    const VI u0 = hn::Add(hn::Set(di, sp.u), hn::Mul(iota, du));
    const VI v0 = hn::Add(hn::Set(di, sp.v), hn::Mul(iota, dv));
    const VI wMax = hn::Set(di, sp.width - 1), hMax = hn::Set(di, sp.height - 1), width = hn::Set(di, sp.width);
    const VI zero = hn::Zero(di);
    const VU flat0 = hn::Set(d, sp.flat[0]), flat1 = hn::Set(d, sp.flat[1]), flat2 = hn::Set(d, sp.flat[2]),
             flat3 = hn::Set(d, sp.flat[3]);
    VI c0[4];
    VU tint[4];
    for (int k = 0; k < 4; ++k) {
        c0[k] = hn::Add(hn::Set(di, sp.c[k]), hn::Mul(iota, hn::Set(di, sp.dc[k])));
        tint[k] = hn::Set(d, sp.tint[k]);
    }
    const VU w256 = hn::Set(d, 256u), round16 = hn::Set(d, 0x8000u), mask8 = hn::Set(d, 0xFFu);
    const auto* texels = sp.texels;
    ForPixels(sp.dst, sp.count, [&](VU px, int offset) {
        const VI step = hn::Set(di, offset);
        VU col[4];
        if constexpr (Flat) {
            col[0] = flat0;
            col[1] = flat1;
            col[2] = flat2;
            col[3] = flat3;
        } else {
            for (int k = 0; k < 4; ++k) {
                const VI c = hn::Add(c0[k], hn::Mul(step, hn::Set(di, sp.dc[k])));
                const VI ch = hn::Min(hn::Max(hn::ShiftRight<16>(hn::Add(c, hn::Set(di, 0x8000))), zero),
                                      hn::Set(di, 255));
                col[k] = Div255(d, hn::Mul(hn::BitCast(d, ch), tint[k]));
            }
        }
        VU s[4];
        if constexpr (HasTexture) {
            const VI u = hn::Add(u0, hn::Mul(step, du));
            const VI v = hn::Add(v0, hn::Mul(step, dv));
            VU t[4];
            if constexpr (Bilinear) {
                const VI su = hn::Sub(u, hn::Set(di, 0x8000)), sv = hn::Sub(v, hn::Set(di, 0x8000));
                const VU fx = hn::And(hn::BitCast(d, hn::ShiftRight<8>(su)), mask8);
                const VU fy = hn::And(hn::BitCast(d, hn::ShiftRight<8>(sv)), mask8);
                const VI xi = hn::ShiftRight<16>(su), yi = hn::ShiftRight<16>(sv);
                const VI x0 = hn::Min(hn::Max(xi, zero), wMax);
                const VI x1 = hn::Min(hn::Max(hn::Add(xi, hn::Set(di, 1)), zero), wMax);
                const VI r0 = hn::Mul(hn::Min(hn::Max(yi, zero), hMax), width);
                const VI r1 = hn::Mul(hn::Min(hn::Max(hn::Add(yi, hn::Set(di, 1)), zero), hMax), width);
                const VU p00 = hn::GatherIndex(d, texels, hn::Add(r0, x0));
                const VU p10 = hn::GatherIndex(d, texels, hn::Add(r0, x1));
                const VU p01 = hn::GatherIndex(d, texels, hn::Add(r1, x0));
                const VU p11 = hn::GatherIndex(d, texels, hn::Add(r1, x1));
                const VU ifx = hn::Sub(w256, fx), ify = hn::Sub(w256, fy);
                auto lerp = [&](int shift) {
                    auto ch = [&](VU p) { return hn::And(hn::ShiftRightSame(p, shift), mask8); };
                    const VU top = hn::Add(hn::Mul(ch(p00), ifx), hn::Mul(ch(p10), fx));
                    const VU bottom = hn::Add(hn::Mul(ch(p01), ifx), hn::Mul(ch(p11), fx));
                    return hn::ShiftRight<16>(hn::Add(hn::Add(hn::Mul(top, ify), hn::Mul(bottom, fy)), round16));
                };
                t[0] = lerp(0);
                t[1] = lerp(8);
                t[2] = lerp(16);
                t[3] = lerp(24);
            } else {
                const VI x = hn::Min(hn::Max(hn::ShiftRight<16>(u), zero), wMax);
                const VI y = hn::Min(hn::Max(hn::ShiftRight<16>(v), zero), hMax);
                const VU p = hn::GatherIndex(d, texels, hn::Add(hn::Mul(y, width), x));
                t[0] = Channel<0>(d, p);
                t[1] = Channel<1>(d, p);
                t[2] = Channel<2>(d, p);
                t[3] = Channel<3>(d, p);
            }
            for (int k = 0; k < 4; ++k) {
                if constexpr (Plain) {
                    s[k] = t[k];
                } else {
                    s[k] = Div255(d, hn::Mul(t[k], col[k]));
                }
            }
        } else {
            for (int k = 0; k < 4; ++k) s[k] = col[k];
        }
        return Over(d, s[0], s[1], s[2], s[3], px);
    });
}

void Textured(const TexturedSpan& sp, bool bilinear, bool flat, bool plain) {
    if (!sp.texels) {
        TexturedT<false, false, false, false>(sp);
    } else if (bilinear) {
        if (plain) {
            TexturedT<true, true, true, true>(sp);
        } else if (flat) {
            TexturedT<true, true, true, false>(sp);
        } else {
            TexturedT<true, true, false, false>(sp);
        }
    } else {
        if (plain) {
            TexturedT<true, false, true, true>(sp);
        } else if (flat) {
            TexturedT<true, false, true, false>(sp);
        } else {
            TexturedT<true, false, false, false>(sp);
        }
    }
}

const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace ardel::engine::render::software::kernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#if HWY_ARCH_X86
#include <cpuid.h>
#endif
#include <atomic>
#include <cstring>

namespace ardel::engine::render::software::kernels {
namespace {

// One compiled instruction set's loops. The dispatch is ours rather than
// Highway's HWY_EXPORT: that one needs libhwy.so, whose load-time
// constructor costs a good part of the process's start-up.
struct Target {
    std::int64_t bit;
    void (*fillOpaque)(std::uint32_t*, int, std::uint32_t);
    void (*blendSolid)(std::uint32_t*, int, const std::uint32_t (&)[4]);
    void (*copyTexels)(std::uint32_t*, const std::uint32_t*, int, const std::uint32_t (&)[4], bool);
    void (*textured)(const TexturedSpan&, bool, bool, bool);
    bool (*bilinearRow)(const BilinearRowSpan&, bool);
    const char* (*targetName)();
};

#define ARDEL_KERNEL_TARGET(NS, BIT) \
    Target { BIT, &NS::FillOpaque, &NS::BlendSolid, &NS::CopyTexels, &NS::Textured, &NS::BilinearRow, &NS::TargetName }

// Best first; the last runs anywhere.
constexpr Target kTargets[] = {
#if !HWY_ARCH_X86 && HWY_STATIC_TARGET != HWY_EMU128 && HWY_STATIC_TARGET != HWY_SCALAR
    // Elsewhere the instruction set the compiler targets (NEON, ...).
    Target{HWY_STATIC_TARGET, &HWY_STATIC_DISPATCH(FillOpaque), &HWY_STATIC_DISPATCH(BlendSolid),
           &HWY_STATIC_DISPATCH(CopyTexels), &HWY_STATIC_DISPATCH(Textured), &HWY_STATIC_DISPATCH(BilinearRow),
           &HWY_STATIC_DISPATCH(TargetName)},
#endif
#if HWY_TARGETS & HWY_AVX3
    ARDEL_KERNEL_TARGET(N_AVX3, HWY_AVX3),
#endif
#if HWY_TARGETS & HWY_AVX2
    ARDEL_KERNEL_TARGET(N_AVX2, HWY_AVX2),
#endif
#if HWY_TARGETS & HWY_SSE4
    ARDEL_KERNEL_TARGET(N_SSE4, HWY_SSE4),
#endif
#if HWY_TARGETS & HWY_SSSE3
    ARDEL_KERNEL_TARGET(N_SSSE3, HWY_SSSE3),
#endif
#if HWY_TARGETS & HWY_EMU128
    ARDEL_KERNEL_TARGET(N_EMU128, HWY_EMU128),
#elif HWY_TARGETS & HWY_SCALAR
    ARDEL_KERNEL_TARGET(N_SCALAR, HWY_SCALAR),
#else
    ARDEL_KERNEL_TARGET(HWY_NAMESPACE, HWY_STATIC_TARGET),
#endif
};
#undef ARDEL_KERNEL_TARGET

#if HWY_ARCH_X86
// The x86 instruction sets this CPU and its OS run: the features each
// target is compiled with, and for the wider registers the OS saving them
// on a context switch (XCR0).
std::int64_t X86Supported() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(1, 0, &a, &b, &c, &d)) return 0;
    const auto bit = [](unsigned reg, int n) { return ((reg >> n) & 1u) != 0; };
    const bool sse2 = bit(d, 26), sse3 = bit(c, 0), pclmul = bit(c, 1), ssse3 = bit(c, 9), fma = bit(c, 12),
               sse41 = bit(c, 19), sse42 = bit(c, 20), aes = bit(c, 25), osxsave = bit(c, 27), avx = bit(c, 28),
               f16c = bit(c, 29);
    std::uint64_t xcr0 = 0;
    if (osxsave) {
        unsigned lo = 0, hi = 0;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        xcr0 = (static_cast<std::uint64_t>(hi) << 32) | lo;
    }
    unsigned b7 = 0;
    if (__get_cpuid_max(0, nullptr) >= 7) __get_cpuid_count(7, 0, &a, &b7, &c, &d);
    const bool bmi = bit(b7, 3), avx2 = bit(b7, 5), bmi2 = bit(b7, 8), avx512f = bit(b7, 16), avx512dq = bit(b7, 17),
               avx512bw = bit(b7, 30), avx512vl = bit(b7, 31);
    const bool ymmState = (xcr0 & 0x6) == 0x6, zmmState = (xcr0 & 0xE6) == 0xE6;

    std::int64_t out = 0;
    const bool hasSsse3 = sse2 && sse3 && ssse3;
    const bool hasSse4 = hasSsse3 && sse41 && sse42 && pclmul && aes;
    const bool hasAvx2 = hasSse4 && avx && avx2 && bmi && bmi2 && fma && f16c && ymmState;
    const bool hasAvx3 = hasAvx2 && avx512f && avx512vl && avx512dq && avx512bw && zmmState;
    if (hasSsse3) out |= HWY_SSSE3;
    if (hasSse4) out |= HWY_SSE4;
    if (hasAvx2) out |= HWY_AVX2;
    if (hasAvx3) out |= HWY_AVX3;
    return out;
}
#endif

bool Runs(const Target& t) {
    if (&t == &kTargets[std::size(kTargets) - 1]) return true;  // the fallback
#if HWY_ARCH_X86
    static const std::int64_t supported = X86Supported();
    return (supported & t.bit) != 0;
#else
    return (t.bit & HWY_STATIC_TARGET) != 0;
#endif
}

const Target* Best() {
    for (const Target& t : kTargets) {
        if (Runs(t)) return &t;
    }
    return &kTargets[std::size(kTargets) - 1];
}

// Chosen on first use; every thread that races there picks the same one.
std::atomic<const Target*> g_active{nullptr};

const Target& Active() {
    const Target* t = g_active.load(std::memory_order_relaxed);
    if (t == nullptr) {
        t = Best();
        g_active.store(t, std::memory_order_relaxed);
    }
    return *t;
}

}  // namespace

void FillOpaque(std::uint32_t* dst, int count, std::uint32_t pixel) { Active().fillOpaque(dst, count, pixel); }
void BlendSolid(std::uint32_t* dst, int count, const std::uint32_t (&flat)[4]) {
    Active().blendSolid(dst, count, flat);
}
void CopyTexels(std::uint32_t* dst, const std::uint32_t* texels, int count, const std::uint32_t (&flat)[4], bool plain) {
    Active().copyTexels(dst, texels, count, flat, plain);
}
void Textured(const TexturedSpan& span, bool bilinear, bool flat, bool plain) {
    Active().textured(span, bilinear, flat, plain);
}
bool BilinearRow(const BilinearRowSpan& span, bool plain) { return Active().bilinearRow(span, plain); }
const char* TargetName() { return Active().targetName(); }

std::vector<const char*> Targets() {
    std::vector<const char*> out;
    for (const Target& t : kTargets) {
        if (Runs(t)) out.push_back(t.targetName());
    }
    return out;
}

bool UseTarget(const char* name) {
    if (name == nullptr || *name == '\0') {
        g_active.store(Best(), std::memory_order_relaxed);
        return true;
    }
    for (const Target& t : kTargets) {
        if (Runs(t) && std::strcmp(t.targetName(), name) == 0) {
            g_active.store(&t, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

}  // namespace ardel::engine::render::software::kernels
#endif
