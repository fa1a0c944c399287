#include "ui/visual/gradient.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/scene/scene_object.h"

namespace ardel::ui {

using engine::Color32;
using engine::UIVertex;

Color32 LerpColor32(Color32 a, Color32 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto ch = [t](std::uint8_t from, std::uint8_t to) {
        return static_cast<std::uint8_t>(static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t);
    };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

namespace {

// The first of the next five values that differs from the group's first,
// giving the extent along one axis; none differs: both ends are that value.
template <class Get>
void Extent(const std::vector<UIVertex>& v, std::size_t i, Get get, float& lo, float& hi) {
    const float first = get(v[i]);
    lo = hi = first;
    for (std::size_t k = i + 1; k < i + 6; ++k) {
        const float other = get(v[k]);
        if (other != first) {
            lo = std::min(first, other);
            hi = std::max(first, other);
            return;
        }
    }
}

}  // namespace

// The graphic's triangles as one list, recoloured, put back as the geometry.
void GradientBase::ModifyMesh(engine::VertexBuffer& vb) {
    if (!isActiveAndEnabled()) return;
    std::vector<UIVertex> list;
    vb.GetTriangleStream(list);
    ModifyVertices(list);
    vb.Clear();
    vb.AddTriangleStream(list);
}

void GradientBase::Refresh() {
    if (auto* owner = sceneObject()) {
        if (auto* g = owner->GetComponent<engine::Graphic>()) g->SetVerticesDirty();
    }
}

void Gradient2::ModifyVertices(std::vector<UIVertex>& vertexList) const {
    if (!isActiveAndEnabled()) return;
    // Checked before any change, so a refused list is left as it was.
    if (vertexList.size() % 6 != 0) {
        throw std::out_of_range("Gradient2 takes whole quads (six vertices each); the list has " +
                                std::to_string(vertexList.size()) + " vertices");
    }
    for (std::size_t i = 0; i < vertexList.size(); i += 6) {
        float minY, maxY, minX, maxX;
        Extent(vertexList, i, [](const UIVertex& u) { return u.position.y; }, minY, maxY);
        Extent(vertexList, i, [](const UIVertex& u) { return u.position.x; }, minX, maxX);
        const double dy = static_cast<double>(minY) - maxY, dx = static_cast<double>(minX) - maxX;
        const double diagonal = std::sqrt(dy * dy + dx * dx);
        for (std::size_t k = i; k < i + 6; ++k) {
            UIVertex& vert = vertexList[k];
            const double rx = static_cast<double>(vert.position.x) - minX, ry = static_cast<double>(vert.position.y) - maxY;
            // A quad shrunk to a point has no diagonal: it takes topColor.
            const float t = diagonal > 0 ? static_cast<float>(std::sqrt(rx * rx + ry * ry) / diagonal) : 0.0f;
            vert.color = LerpColor32(topColor, bottomColor, t);
        }
    }
}

void Gradient::ModifyVertices(std::vector<UIVertex>& vertexList) const {
    if (!isActiveAndEnabled() || vertexList.empty()) return;
    for (std::size_t i = 0; i < vertexList.size(); i += 6) {
        // A trailing group shorter than a quad is shaded over its own vertices.
        const std::size_t end = std::min(i + 6, vertexList.size());
        float top = vertexList[i].position.y, bottom = top;
        for (std::size_t k = i + 1; k < end; ++k) {
            const float y = vertexList[k].position.y;
            if (y > top) {
                top = y;
            } else if (y < bottom) {
                bottom = y;
            }
        }
        const float height = top - bottom;
        for (std::size_t k = i; k < end; ++k) {
            UIVertex& vert = vertexList[k];
            // A flat group has no height to divide by: it takes bottomColor.
            const float t = height > 0 ? (vert.position.y - bottom) / height : 0.0f;
            vert.color = LerpColor32(bottomColor, topColor, t);
        }
    }
}

}  // namespace ardel::ui
