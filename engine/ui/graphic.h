#pragma once
// The base of everything a canvas draws: a colour, a material, a
// raycast-target flag, and geometry rebuilt once per frame when marked.
// Marking (SetVerticesDirty, SetMaterialDirty, SetLayoutDirty) queues the
// graphic in its engine's UI system; the frame's UI rebuild step runs the
// layout pass, then fills each queued graphic's vertex buffer builder
// (OnPopulateMesh) and hands it to the mesh modifiers on the object in
// component order. Clean graphics cost nothing in that step.
#include <memory>

#include "engine/assets/assets.h"
#include "engine/scene/component.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/vertex_buffer.h"

namespace ardel::engine {

class Canvas;

// A component that changes a graphic's geometry after the graphic built it
// (gradients, shadows). Only live modifiers run.
class MeshModifier {
public:
    virtual ~MeshModifier() = default;
    virtual void ModifyMesh(VertexBuffer& vb) = 0;
};

class Graphic : public Component {
public:
    Graphic();
    ~Graphic() override;

    const Color& color() const { return m_color; }
    void SetColor(const Color& c);
    bool raycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool on) { m_raycastTarget = on; }
    // nullptr means the default UI material ("UI/Default").
    const std::shared_ptr<Material>& material() const { return m_material; }
    void SetMaterial(std::shared_ptr<Material> material);
    // The texture drawn; the default is none (a white texture).
    virtual std::shared_ptr<Texture> mainTexture() const { return nullptr; }

    RectNode* rectNode() const;
    // The nearest canvas up the tree (this object's included), or nullptr.
    Canvas* canvas() const;
    // Drawing position within the canvas (0 is drawn first); -1 when not on one.
    int depth() const;

    void SetAllDirty();
    void SetVerticesDirty();
    void SetMaterialDirty();
    void SetLayoutDirty();
    bool verticesDirty() const { return m_verticesDirty; }
    bool materialDirty() const { return m_materialDirty; }
    // Rebuilds what is marked now (the UI rebuild step calls it).
    void Rebuild();
    // The geometry after the last rebuild, in the object's local space.
    const UIMesh& mesh() const { return m_mesh; }
    // Counts rebuilds of the geometry, for tests and tools.
    std::uint64_t meshRebuilds() const { return m_meshRebuilds; }

    // The world-space box around the rect, kept in step with the transform.
    const Rect& worldBounds() const;
    // Called by the renderer right before it draws the mesh: a graphic whose
    // geometry went stale without a mark (glyph uvs after an atlas growth)
    // rebuilds it here.
    virtual void PrepareForDraw() {}
    // Whether a screen point hits this graphic: raycast target, live, inside
    // its rect, and every hit-test filter on it and its parents agrees.
    virtual bool Raycast(Vector2 screenPoint) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnRectDimensionsChanged() override;
    void OnTransformParentChanged() override;

protected:
    // Fills the builder; the default is one quad over the rect in the colour.
    virtual void OnPopulateMesh(VertexBuffer& vb);
    virtual void UpdateMaterial() {}

private:
    friend class UiSystem;
    friend class Canvas;
    mutable int m_depth = -1;  // set by the canvas's drawing-order walk
    Color m_color{1, 1, 1, 1};
    bool m_raycastTarget = true;
    std::shared_ptr<Material> m_material;
    UIMesh m_mesh;
    std::uint64_t m_meshRebuilds = 0;
    bool m_verticesDirty = true, m_materialDirty = true;
    bool m_queued = false;
    mutable Canvas* m_canvas = nullptr;
    mutable std::uint64_t m_canvasVersion = 0;  // hierarchy version m_canvas was found at
    mutable Rect m_worldBounds;
    mutable std::uint64_t m_boundsVersion = 0;
    mutable Rect m_boundsRect;
};

}  // namespace ardel::engine
