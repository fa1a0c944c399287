#pragma once
// The backend-neutral frame: what the front (FrameRenderer) collected from
// the scene, ready for either backend. Positions are image pixels, x to the
// right and y DOWN (row 0 at the top); the shaders' vertex stages have run
// and each batch carries the constant state their fragment stage set.
//
// Consecutive draws with the same state (texture and its generation, tint,
// clip) share one batch, so a backend binds state once per batch. Indices
// point into the list's whole vertex array.
//
// Two lists compare equal when they would draw the same pixels without
// reading a texel: same size and clear colour, same batches with the same
// texture generations, vertices and indices. DamageBetween tells which part
// of the image two lists draw differently.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/render/image.h"

namespace ardel::engine::render {

struct RasterVertex {
    float x = 0, y = 0;  // image pixels, y down
    float u = 0, v = 0;  // texture coordinates; v = 0 is the texture's bottom row
    Color32 color{255, 255, 255, 255};
    bool operator==(const RasterVertex&) const = default;
};

// Half-open pixel rectangle [x0, x1) x [y0, y1) in image rows.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const PixelRect&) const = default;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    PixelRect Intersect(const PixelRect& o) const;
    // The smallest rectangle holding both (an empty one adds nothing).
    PixelRect Union(const PixelRect& o) const;
};

// The texture a draw reads: RGBA8 texels, row 0 at the top. No texels means
// white. `key` names the texture for a backend's cache of uploads (0: none);
// `generation` changes whenever its texels change.
struct TextureRef {
    const std::uint8_t* texels = nullptr;
    int width = 0, height = 0;
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Clamp;
    std::uint64_t key = 0;
    std::uint64_t generation = 0;

    static TextureRef Of(const Texture2D* texture);
    bool operator==(const TextureRef&) const = default;
};

// A fresh key for a texture that is not a Texture2D (the GUI's font atlas).
std::uint64_t NewTextureKey();

struct DrawState {
    TextureRef texture;
    Color32 tint{255, 255, 255, 255};  // multiplies every vertex colour
    std::optional<PixelRect> clip;      // pixels outside are left alone
    bool operator==(const DrawState&) const = default;
};

struct DrawBatch {
    DrawState state;
    std::uint32_t firstIndex = 0, indexCount = 0;
    std::uint32_t firstVertex = 0, vertexCount = 0;
    // The pixels the batch may touch: its triangles' box, clipped.
    PixelRect bounds;
};

class DrawList {
public:
    // Empties the list for a frame of that size and clear colour.
    void Reset(int width, int height, Rgba8 clear);

    // Copies vertices in; answers the index of the first, for AddTriangles.
    std::uint32_t AddVertices(std::span<const RasterVertex> vertices);
    // Triangles over vertices [base, base + count) of the list, three indices
    // each relative to base; triangles naming a vertex outside that range and
    // a trailing incomplete one are left out.
    void AddTriangles(const DrawState& state, std::span<const std::uint32_t> indices, std::uint32_t base,
                      std::uint32_t count);
    // The same with the triangles' box already known (MeshBox of the same
    // vertices and indices), for a caller that kept it from an earlier frame.
    void AddTriangles(const DrawState& state, std::span<const std::uint32_t> indices, std::uint32_t base,
                      std::uint32_t count, const PixelRect& box);

    int width() const { return m_width; }
    int height() const { return m_height; }
    Rgba8 clearColor() const { return m_clear; }
    const std::vector<RasterVertex>& vertices() const { return m_vertices; }
    const std::vector<std::uint32_t>& indices() const { return m_indices; }
    const std::vector<DrawBatch>& batches() const { return m_batches; }
    PixelRect screen() const { return {0, 0, m_width, m_height}; }

    bool operator==(const DrawList& other) const;

private:
    int m_width = 0, m_height = 0;
    Rgba8 m_clear{0, 0, 0, 255};
    std::vector<RasterVertex> m_vertices;
    std::vector<std::uint32_t> m_indices;
    std::vector<DrawBatch> m_batches;
};

// The pixels that `now` draws differently from `before`: empty when the two
// are equal, the whole screen when their shape differs (size, clear colour,
// number of batches), else the union of the changed batches' bounds (both
// frames' bounds; only the changed triangles' boxes where a batch kept its
// state and counts).
PixelRect DamageBetween(const DrawList& before, const DrawList& now);

// The pixel box a triangle may cover: every pixel whose centre can lie
// inside, widened by one for rounding.
PixelRect TriangleBox(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);

// The union of the TriangleBox of every whole triangle of `indices` over
// `vertices` (triangles naming a vertex past the end are left out), unclipped.
PixelRect MeshBox(std::span<const RasterVertex> vertices, std::span<const std::uint32_t> indices);

}  // namespace ardel::engine::render
