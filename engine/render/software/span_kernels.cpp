// Compiled once per instruction set by Highway's foreach_target (this file
// includes itself); the functions at the end pick the best one at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/render/software/span_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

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
    const char* (*targetName)();
};

#define ARDEL_KERNEL_TARGET(NS, BIT) \
    Target { BIT, &NS::FillOpaque, &NS::BlendSolid, &NS::CopyTexels, &NS::Textured, &NS::TargetName }

// Best first; the last runs anywhere.
constexpr Target kTargets[] = {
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
