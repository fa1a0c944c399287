#include "engine/render/draw_list.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace ardel::engine::render {

PixelRect PixelRect::Intersect(const PixelRect& o) const {
    PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    return r.empty() ? PixelRect{} : r;
}

PixelRect PixelRect::Union(const PixelRect& o) const {
    if (o.empty()) return *this;
    if (empty()) return o;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

TextureRef TextureRef::Of(const Texture2D* texture) {
    TextureRef t;
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return t;
    const auto& raw = texture->GetRawTextureData();
    if (raw.size() < static_cast<std::size_t>(texture->width()) * texture->height() * 4) return t;
    t.texels = raw.data();
    t.width = texture->width();
    t.height = texture->height();
    t.filter = texture->filterMode();
    t.wrap = texture->wrapMode();
    // Instance ids are positive and never reused; keys made by NewTextureKey
    // count down from the top so the two never meet.
    t.key = static_cast<std::uint64_t>(texture->instance_id());
    t.generation = texture->generation();
    return t;
}

std::uint64_t NewTextureKey() {
    static std::atomic<std::uint64_t> next{~std::uint64_t{0}};
    return next.fetch_sub(1, std::memory_order_relaxed);
}

void DrawList::Reset(int width, int height, Rgba8 clear) {
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    m_clear = clear;
    m_vertices.clear();
    m_indices.clear();
    m_batches.clear();
}

std::uint32_t DrawList::AddVertices(std::span<const RasterVertex> vertices) {
    const auto base = static_cast<std::uint32_t>(m_vertices.size());
    m_vertices.insert(m_vertices.end(), vertices.begin(), vertices.end());
    return base;
}

PixelRect TriangleBox(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
    const float xs[3] = {a.x, b.x, c.x}, ys[3] = {a.y, b.y, c.y};
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return {};
    }
    auto lo = [](float v) { return static_cast<int>(std::clamp(std::floor(static_cast<double>(v)) - 1, -1e8, 1e8)); };
    auto hi = [](float v) { return static_cast<int>(std::clamp(std::ceil(static_cast<double>(v)) + 1, -1e8, 1e8)); };
    return {lo(std::min({xs[0], xs[1], xs[2]})), lo(std::min({ys[0], ys[1], ys[2]})), hi(std::max({xs[0], xs[1], xs[2]})),
            hi(std::max({ys[0], ys[1], ys[2]}))};
}

PixelRect MeshBox(std::span<const RasterVertex> vertices, std::span<const std::uint32_t> indices) {
    const std::size_t count = vertices.size();
    PixelRect box;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= count || b >= count || c >= count) continue;
        box = box.Union(TriangleBox(vertices[a], vertices[b], vertices[c]));
    }
    return box;
}

void DrawList::AddTriangles(const DrawState& state, std::span<const std::uint32_t> indices, std::uint32_t base,
                            std::uint32_t count) {
    if (static_cast<std::uint64_t>(base) + count > m_vertices.size()) return;
    AddTriangles(state, indices, base, count, MeshBox(std::span(m_vertices).subspan(base, count), indices));
}

void DrawList::AddTriangles(const DrawState& state, std::span<const std::uint32_t> indices, std::uint32_t base,
                            std::uint32_t count, const PixelRect& meshBox) {
    if (static_cast<std::uint64_t>(base) + count > m_vertices.size()) return;
    const PixelRect limit = state.clip ? state.clip->Intersect(screen()) : screen();
    if (limit.empty()) return;
    const auto firstIndex = static_cast<std::uint32_t>(m_indices.size());
    const std::size_t whole = indices.size() / 3 * 3;
    m_indices.resize(firstIndex + whole);
    std::uint32_t* const first = m_indices.data() + firstIndex;
    std::uint32_t* out = first;
    std::uint32_t top = 0;
    for (std::size_t i = 0; i < whole; ++i) top = std::max(top, indices[i]);
    if (top < count) {
        // Every triangle names its own vertices (meshes nearly always): one pass.
        for (std::size_t i = 0; i < whole; ++i) first[i] = base + indices[i];
        out = first + whole;
    } else {
        for (std::size_t i = 0; i < whole; i += 3) {
            const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
            if (a >= count || b >= count || c >= count) continue;
            out[0] = base + a;
            out[1] = base + b;
            out[2] = base + c;
            out += 3;
        }
    }
    const auto added = static_cast<std::uint32_t>(out - first);
    m_indices.resize(firstIndex + added);
    if (added == 0) return;
    const PixelRect box = meshBox.Intersect(limit);
    // The same state as the draw before, over the vertices right after its
    // own: one batch.
    if (!m_batches.empty()) {
        DrawBatch& last = m_batches.back();
        if (last.state == state && last.firstVertex + last.vertexCount == base &&
            last.firstIndex + last.indexCount == firstIndex) {
            last.indexCount += added;
            last.vertexCount += count;
            last.bounds = last.bounds.Union(box);
            return;
        }
    }
    m_batches.push_back({state, firstIndex, added, base, count, box});
}

namespace {

bool SameVertices(const RasterVertex* a, const RasterVertex* b, std::size_t n) {
    return std::memcmp(a, b, n * sizeof(RasterVertex)) == 0;
}

// Indices relative to their batch's first vertex: a batch that moved in the
// vertex array but draws the same is the same.
bool SameIndices(const DrawList& l1, const DrawBatch& b1, const DrawList& l2, const DrawBatch& b2) {
    const std::uint32_t* i1 = l1.indices().data() + b1.firstIndex;
    const std::uint32_t* i2 = l2.indices().data() + b2.firstIndex;
    // The usual case: the batch kept its place in the vertex array.
    if (b1.firstVertex == b2.firstVertex) return std::memcmp(i1, i2, b1.indexCount * sizeof(std::uint32_t)) == 0;
    for (std::uint32_t k = 0; k < b1.indexCount; ++k) {
        if (i1[k] - b1.firstVertex != i2[k] - b2.firstVertex) return false;
    }
    return true;
}

}  // namespace

bool DrawList::operator==(const DrawList& o) const {
    if (m_width != o.m_width || m_height != o.m_height || m_clear != o.m_clear) return false;
    if (m_batches.size() != o.m_batches.size()) return false;
    for (std::size_t i = 0; i < m_batches.size(); ++i) {
        const DrawBatch &a = m_batches[i], &b = o.m_batches[i];
        if (!(a.state == b.state) || a.indexCount != b.indexCount || a.vertexCount != b.vertexCount) return false;
        if (!SameVertices(m_vertices.data() + a.firstVertex, o.m_vertices.data() + b.firstVertex, a.vertexCount)) {
            return false;
        }
        if (!SameIndices(*this, a, o, b)) return false;
    }
    return true;
}

PixelRect DamageBetween(const DrawList& before, const DrawList& now) {
    const PixelRect all = now.screen();
    if (before.width() != now.width() || before.height() != now.height() || before.clearColor() != now.clearColor() ||
        before.batches().size() != now.batches().size()) {
        return all;
    }
    PixelRect damage;
    for (std::size_t i = 0; i < now.batches().size(); ++i) {
        const DrawBatch &a = before.batches()[i], &b = now.batches()[i];
        const bool sameShape = a.state == b.state && a.indexCount == b.indexCount && a.vertexCount == b.vertexCount;
        if (!sameShape) {
            damage = damage.Union(a.bounds).Union(b.bounds);
            continue;
        }
        const RasterVertex* va = before.vertices().data() + a.firstVertex;
        const RasterVertex* vb = now.vertices().data() + b.firstVertex;
        if (SameVertices(va, vb, a.vertexCount) && SameIndices(before, a, now, b)) continue;
        // Only the triangles that changed, each in both its places.
        const PixelRect limit = b.state.clip ? b.state.clip->Intersect(all) : all;
        const std::uint32_t* ia = before.indices().data() + a.firstIndex;
        const std::uint32_t* ib = now.indices().data() + b.firstIndex;
        for (std::uint32_t k = 0; k + 2 < b.indexCount; k += 3) {
            const RasterVertex* ta[3];
            const RasterVertex* tb[3];
            bool same = true;
            for (int j = 0; j < 3; ++j) {
                const std::uint32_t ra = ia[k + j] - a.firstVertex, rb = ib[k + j] - b.firstVertex;
                ta[j] = va + ra;
                tb[j] = vb + rb;
                same = same && ra == rb && *ta[j] == *tb[j];
            }
            if (same) continue;
            damage = damage.Union(TriangleBox(*ta[0], *ta[1], *ta[2]).Intersect(limit));
            damage = damage.Union(TriangleBox(*tb[0], *tb[1], *tb[2]).Intersect(limit));
        }
    }
    return damage.Intersect(all);
}

}  // namespace ardel::engine::render
