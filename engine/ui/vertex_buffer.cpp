#include "engine/ui/vertex_buffer.h"

#include <stdexcept>
#include <string>

namespace ardel::engine {

void VertexBuffer::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const std::size_t n = m_mesh.vertices.size();
    if (a >= n || b >= n || c >= n) {
        throw std::out_of_range("triangle (" + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) +
                                ") refers past the " + std::to_string(n) + " vertices added");
    }
    m_mesh.indices.insert(m_mesh.indices.end(), {a, b, c});
}

void VertexBuffer::AddQuad(const UIVertex (&corners)[4]) {
    const auto start = static_cast<std::uint32_t>(m_mesh.vertices.size());
    for (const auto& v : corners) m_mesh.vertices.push_back(v);
    m_mesh.indices.insert(m_mesh.indices.end(), {start, start + 1, start + 2, start + 2, start + 3, start});
}

void VertexBuffer::AddQuad(const Rect& r, Color32 c, const Rect& uv) {
    const UIVertex quad[4] = {{{r.x, r.y, 0}, c, {uv.x, uv.y}},
                              {{r.x, r.yMax(), 0}, c, {uv.x, uv.yMax()}},
                              {{r.xMax(), r.yMax(), 0}, c, {uv.xMax(), uv.yMax()}},
                              {{r.xMax(), r.y, 0}, c, {uv.xMax(), uv.y}}};
    AddQuad(quad);
}

void VertexBuffer::GetTriangleStream(std::vector<UIVertex>& out) const {
    out.clear();
    out.reserve(m_mesh.indices.size());
    for (std::uint32_t i : m_mesh.indices) out.push_back(m_mesh.vertices[i]);
}

void VertexBuffer::AddTriangleStream(const std::vector<UIVertex>& stream) {
    const std::size_t whole = stream.size() - stream.size() % 3;
    for (std::size_t i = 0; i < whole; ++i) {
        m_mesh.indices.push_back(static_cast<std::uint32_t>(m_mesh.vertices.size()));
        m_mesh.vertices.push_back(stream[i]);
    }
}

}  // namespace ardel::engine
