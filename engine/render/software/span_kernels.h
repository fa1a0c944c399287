#pragma once
// The rasterizer's span loops in SIMD (Highway, the widest instruction set
// the machine has, chosen at run time). Each gives the bytes of the scalar
// loops in rasterizer.cpp, which stay the reference and draw what these do
// not take (repeating textures, coordinates too large for 32-bit lanes).
//
// Pixels are RGBA8 read as one little-endian 32-bit word (R in the low
// byte). Fixed-point values are 16.16.
#include <cstdint>
#include <vector>

namespace ardel::engine::render::software::kernels {

struct TexturedSpan {
    std::uint32_t* dst = nullptr;
    int count = 0;
    const std::uint32_t* texels = nullptr;  // row 0 at the top, clamped at the edges
    int width = 0, height = 0;
    std::int32_t u = 0, v = 0, du = 0, dv = 0;  // texel units
    std::int32_t c[4] = {}, dc[4] = {};         // vertex colour, 8.16 (gradients)
    std::uint32_t flat[4] = {};                 // the tinted colour of a flat span
    std::uint32_t tint[4] = {};
};

// Opaque solid colour: a store loop.
void FillOpaque(std::uint32_t* dst, int count, std::uint32_t pixel);
// A solid colour laid over the pixels (straight alpha, flat[3] < 255).
void BlendSolid(std::uint32_t* dst, int count, const std::uint32_t (&flat)[4]);
// One texel per pixel along a row, times the flat colour (Plain: the texel
// alone), laid over the pixels.
void CopyTexels(std::uint32_t* dst, const std::uint32_t* texels, int count, const std::uint32_t (&flat)[4], bool plain);
// Textured spans, nearest or bilinear, flat (plain or tinted) or with
// vertex colours; untextured spans with vertex colours (texels null).
void Textured(const TexturedSpan& span, bool bilinear, bool flat, bool plain);

// The instruction set in use ("AVX2", "SSE4", ...).
const char* TargetName();
// The instruction sets compiled in that this machine runs, best first (the
// last one runs anywhere).
std::vector<const char*> Targets();
// Uses one of Targets() from now on, process-wide (null or "": the best);
// false, and nothing changes, for a name not in the list. For tests and
// benchmarks comparing instruction sets.
bool UseTarget(const char* name);

}  // namespace ardel::engine::render::software::kernels
