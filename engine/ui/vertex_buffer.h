#pragma once
// The vertex buffer builder a graphic fills when its geometry is rebuilt:
// vertices (position, colour, uv) and triangles over them. Mesh modifiers
// get the builder after the graphic filled it, in component order.
#include <cstdint>
#include <vector>

#include "engine/base/math.h"

namespace ardel::engine {

struct UIVertex {
    Vector3 position;
    Color32 color{255, 255, 255, 255};
    Vector2 uv0;
    bool operator==(const UIVertex&) const = default;
};

// What a rebuilt graphic hands the renderer: a triangle list over vertices.
struct UIMesh {
    std::vector<UIVertex> vertices;
    std::vector<std::uint32_t> indices;
    void Clear() {
        vertices.clear();
        indices.clear();
    }
};

class VertexBuffer {
public:
    void Clear() { m_mesh.Clear(); }
    std::size_t currentVertCount() const { return m_mesh.vertices.size(); }
    std::size_t currentIndexCount() const { return m_mesh.indices.size(); }
    const UIVertex& GetVertex(std::size_t index) const { return m_mesh.vertices.at(index); }
    void SetVertex(std::size_t index, const UIVertex& v) { m_mesh.vertices.at(index) = v; }

    void AddVert(const UIVertex& v) { m_mesh.vertices.push_back(v); }
    void AddVert(Vector3 position, Color32 color, Vector2 uv) { m_mesh.vertices.push_back({position, color, uv}); }
    // Indices into the vertices added so far; throws std::out_of_range past them.
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Corners bottom-left, top-left, top-right, bottom-right: two triangles (0 1 2) (2 3 0).
    void AddQuad(const UIVertex (&corners)[4]);
    // A quad over a rect in one colour, its corners taking the uv rect's corners.
    void AddQuad(const Rect& rect, Color32 color, const Rect& uv = {0, 0, 1, 1});
    // Every triangle's three vertices in order, six per quad: what modifiers
    // that recolour per triangle work on.
    void GetTriangleStream(std::vector<UIVertex>& out) const;
    // Replaces nothing: appends the vertices as consecutive triangles.
    void AddTriangleStream(const std::vector<UIVertex>& stream);

    const UIMesh& mesh() const { return m_mesh; }
    UIMesh TakeMesh() { return std::move(m_mesh); }

private:
    UIMesh m_mesh;
};

}  // namespace ardel::engine
