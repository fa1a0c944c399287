#pragma once
// Two mesh modifiers that recolour each quad (six consecutive vertices of
// the graphic's triangle list) with a gradient of its own, replacing the
// vertex colours, so the graphic's tint does not show:
//
//   Gradient2  diagonal: topColor at the quad's top-left corner, bottomColor
//              at its bottom-right, t = distance from the top-left / diagonal.
//   Gradient   vertical: bottomColor at the quad's lowest vertex, topColor
//              at its highest, t = (y - bottom) / (top - bottom).
//
// Channels are top + (bottom - top) * t (Gradient: bottom + (top - bottom) * t)
// with t clamped to 0..1, truncated toward zero. A quad with no extent to
// divide by (Gradient2: all six vertices at one point; Gradient: all at one
// height) takes t = 0: Gradient2's topColor, Gradient's bottomColor.
// Gradient2.ModifyVertices refuses a list that is not whole quads
// (std::out_of_range, nothing changed); Gradient recolours trailing vertices
// that make no whole quad as a group of their own.
// Both do nothing while not active and enabled.
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "engine/ui/graphic.h"
#include "engine/ui/vertex_buffer.h"

namespace ardel::ui {

// The colours, the mesh hook and the refresh the two gradients share; each
// says how a vertex's position picks its colour.
class GradientBase : public engine::Component, public engine::MeshModifier {
public:
    engine::Color32 topColor{255, 255, 255, 255};
    engine::Color32 bottomColor{0, 0, 0, 255};

    virtual void ModifyVertices(std::vector<engine::UIVertex>& vertexList) const = 0;
    void ModifyMesh(engine::VertexBuffer& vb) override;
    // Asks the graphic on this object to rebuild with the new colours.
    void Refresh();
    void OnEnable() override { Refresh(); }
    void OnDisable() override { Refresh(); }
};

class Gradient2 : public GradientBase {
public:
    void ModifyVertices(std::vector<engine::UIVertex>& vertexList) const override;
};

class Gradient : public GradientBase {
public:
    void ModifyVertices(std::vector<engine::UIVertex>& vertexList) const override;
};

// Channel-wise a + (b - a) * t, t clamped to 0..1, truncated toward zero.
engine::Color32 LerpColor32(engine::Color32 a, engine::Color32 b, float t);

}  // namespace ardel::ui
