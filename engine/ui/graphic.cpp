#include "engine/ui/graphic.h"

#include <algorithm>

#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/ui_system.h"

namespace ardel::engine {

Graphic::Graphic() { SetUpdateMask(0); }
Graphic::~Graphic() = default;

void Graphic::SetColor(const Color& c) {
    if (c == m_color) return;
    m_color = c;
    SetVerticesDirty();
}

void Graphic::SetMaterial(std::shared_ptr<Material> material) {
    if (material == m_material) return;
    m_material = std::move(material);
    SetMaterialDirty();
}

RectNode* Graphic::rectNode() const {
    SceneObject* obj = sceneObject();
    return obj ? obj->transform().asRectNode() : nullptr;
}

Canvas* Graphic::canvas() const {
    SceneObject* obj = sceneObject();
    if (!obj) return nullptr;
    const std::uint64_t version = obj->engine().hierarchyVersion();
    if (version != m_canvasVersion) {
        m_canvas = nullptr;
        for (SceneObject* at = obj; at && !m_canvas; at = at->parent()) {
            if (auto* c = at->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) m_canvas = c;
        }
        m_canvasVersion = version;
    }
    return m_canvas;
}

int Graphic::depth() const {
    Canvas* c = canvas();
    if (!c) return -1;
    // The root canvas numbers every graphic below it.
    for (SceneObject* at = c->sceneObject()->parent(); at; at = at->parent()) {
        if (auto* up = at->GetComponent<Canvas>(); up && up->isActiveAndEnabled()) c = up;
    }
    c->graphics();
    return m_depth;
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetVerticesDirty() {
    m_verticesDirty = true;
    if (isActiveAndEnabled() && !m_queued) UiSystem::Of(engine()).QueueGraphic(*this);
}

void Graphic::SetMaterialDirty() {
    m_materialDirty = true;
    if (isActiveAndEnabled() && !m_queued) UiSystem::Of(engine()).QueueGraphic(*this);
}

void Graphic::SetLayoutDirty() {
    if (!isActiveAndEnabled()) return;
    if (RectNode* rn = rectNode()) UiSystem::Of(engine()).MarkLayoutForRebuild(*rn);
}

void Graphic::Rebuild() {
    if (m_verticesDirty) {
        m_verticesDirty = false;
        VertexBuffer vb;
        OnPopulateMesh(vb);
        SceneObject* obj = sceneObject();
        std::vector<Handle<Component>> modifiers;
        for (Component* c : obj->components()) {
            if (dynamic_cast<MeshModifier*>(c)) modifiers.emplace_back(c);
        }
        for (auto& h : modifiers) {
            Component* c = h.get();
            if (c && c->isActiveAndEnabled()) dynamic_cast<MeshModifier*>(c)->ModifyMesh(vb);
        }
        m_mesh = vb.TakeMesh();
        ++m_meshRebuilds;
    }
    if (m_materialDirty) {
        m_materialDirty = false;
        UpdateMaterial();
    }
}

void Graphic::OnPopulateMesh(VertexBuffer& vb) {
    vb.Clear();
    const RectNode* rn = rectNode();
    if (!rn) return;
    const Rect& r = rn->rect();
    const Color32 c = ToColor32(m_color);
    vb.AddQuad(r, c);
}

const Rect& Graphic::worldBounds() const {
    const RectNode* rn = rectNode();
    if (!rn) {
        m_worldBounds = {};
        return m_worldBounds;
    }
    if (rn->worldVersion() != m_boundsVersion || !(rn->rect() == m_boundsRect)) {
        const auto corners = rn->GetWorldCorners();
        float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
        for (const auto& p : corners) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        m_worldBounds = {x0, y0, x1 - x0, y1 - y0};
        m_boundsVersion = rn->worldVersion();
        m_boundsRect = rn->rect();
    }
    return m_worldBounds;
}

bool Graphic::Raycast(Vector2 screenPoint) const {
    if (!m_raycastTarget || !isActiveAndEnabled()) return false;
    const RectNode* rn = rectNode();
    if (!rn || !rn->ContainsWorldPoint({screenPoint.x, screenPoint.y, 0})) return false;
    for (SceneObject* at = sceneObject(); at; at = at->parent()) {
        for (Component* c : at->components()) {
            const auto* filter = dynamic_cast<const HitTestFilter*>(c);
            if (filter && c->isActiveAndEnabled() && !filter->IsRaycastLocationValid(screenPoint)) return false;
        }
        if (auto* cv = at->GetComponent<Canvas>(); cv && cv->isActiveAndEnabled() && cv->isRootCanvas()) break;
    }
    return true;
}

void Graphic::OnEnable() {
    if (!sceneObject()->transform().asRectNode()) sceneObject()->AddComponent<RectNode>();
    engine().BumpHierarchy();
    m_queued = false;
    SetAllDirty();
}

void Graphic::OnDisable() {
    engine().BumpHierarchy();
    if (RectNode* rn = rectNode()) UiSystem::Of(engine()).MarkLayoutForRebuild(*rn);
}

void Graphic::OnRectDimensionsChanged() { SetVerticesDirty(); }

void Graphic::OnTransformParentChanged() { SetAllDirty(); }

}  // namespace ardel::engine
