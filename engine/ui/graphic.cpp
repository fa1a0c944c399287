/*
 * Keeps a drawable's mesh, material, canvas and world box current at little cost, and decides
 * whether a screen point hits it. Changes only set dirty flags and queue the graphic while it is
 * live; Rebuild later clears the flags and does the work. The canvas and the world box are cached
 * against version numbers and found again when those move. OnEnable marks everything, which picks
 * up changes made while the graphic was disabled.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/ui_system.h"

namespace ardel::engine {

namespace {

// What a component's class is to a raycast. A dynamic_cast that fails
// compares class names all the way up, and a raycast asks it of every
// component from the hit graphic up to its canvas: the answer depends on the
// class alone, so it is kept per class (a program has a few dozen).
struct RaycastKind {
    const std::type_info* type;
    bool filter;
    bool canvas;
};

RaycastKind RaycastKindOf(const Component& c) {
    // One list per thread, so no lock is needed. A class is added the first time it is met, and
    // the linear scan then compares only addresses.
    thread_local std::vector<RaycastKind> known;
    const std::type_info* type = &typeid(c);
    for (const RaycastKind& k : known) {
        if (k.type == type) return k;
    }
    const RaycastKind kind{type, dynamic_cast<const HitTestFilter*>(&c) != nullptr,
                           dynamic_cast<const Canvas*>(&c) != nullptr};
    known.push_back(kind);
    return kind;
}

}  // namespace

Graphic::Graphic() { SetUpdateMask(0); }
Graphic::~Graphic() = default;

void Graphic::SetColor(const Color& c) {
    if (c == m_color) return;
    m_color = c;
    SetVerticesDirty();
}

void Graphic::SetMaterial(std::shared_ptr<Material> material) {
    // Compares pointers, so editing the contents of the material already set marks nothing.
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
    // A failed search is cached too: nullptr stands until the hierarchy version moves. The cached
    // pointer is raw, so whatever changes the nearest canvas has to bump that version.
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
    // Called for its effect, not its result: the drawing-order walk is what writes m_depth.
    c->graphics();
    return m_depth;
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetVerticesDirty() {
    // Set even when the graphic is not live, so the change is remembered until OnEnable queues it.
    // m_queued keeps a graphic that is already waiting from being queued again.
    m_verticesDirty = true;
    if (isActiveAndEnabled() && !m_queued) UiSystem::Of(engine()).QueueGraphic(*this);
}

void Graphic::SetMaterialDirty() {
    m_materialDirty = true;
    if (isActiveAndEnabled() && !m_queued) UiSystem::Of(engine()).QueueGraphic(*this);
}

void Graphic::SetLayoutDirty() {
    // Layout has no flag of its own, so a mark made while disabled is dropped here and made good
    // by SetAllDirty in OnEnable.
    if (!isActiveAndEnabled()) return;
    if (RectNode* rn = rectNode()) UiSystem::Of(engine()).MarkLayoutForRebuild(*rn);
}

void Graphic::Rebuild() {
    if (m_verticesDirty) {
        // Cleared before the mesh is built, so a mark made by OnPopulateMesh or a modifier is
        // still set when Rebuild returns.
        m_verticesDirty = false;
        VertexBuffer vb;
        OnPopulateMesh(vb);
        SceneObject* obj = sceneObject();
        // Handles, because a modifier may destroy or disable another. Whether each one is live is
        // checked just before its call, not while collecting.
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
    // Without a rect node the builder stays empty, and the mesh comes out empty as well.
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
    // The rect is compared as well as the world version, so a resize refreshes the box even if the
    // version stood still.
    if (rn->worldVersion() != m_boundsVersion || !(rn->rect() == m_boundsRect)) {
        const auto corners = rn->GetWorldCorners();
        // The box is axis-aligned around the corners: a 100 by 100 square turned 45 degrees gets
        // one about 141 on each side. It can therefore contain points outside the rect, which is
        // why Raycast asks the node itself.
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
    // Up to the root canvas, every enabled filter must let the point through.
    for (SceneObject* at = sceneObject(); at; at = at->parent()) {
        // The component walk has no early exit, so once a filter refuses, this flag skips the
        // remaining ones.
        bool valid = true;
        const Canvas* canvas = nullptr;  // the object's first canvas
        at->ForEachComponent([&](Component& c) {
            const RaycastKind kind = RaycastKindOf(c);
            if (kind.filter && valid && c.isActiveAndEnabled()) {
                valid = dynamic_cast<const HitTestFilter&>(c).IsRaycastLocationValid(screenPoint);
            }
            if (kind.canvas && !canvas) canvas = &static_cast<const Canvas&>(c);
        });
        if (!valid) return false;
        // Tested after this object's own filters, so those on the root canvas count too. A nested
        // or disabled canvas does not end the climb.
        if (canvas && canvas->isActiveAndEnabled() && canvas->isRootCanvas()) break;
    }
    return true;
}

void Graphic::OnEnable() {
    // The node must exist before SetAllDirty, which needs it to mark the layout.
    if (!sceneObject()->transform().asRectNode()) sceneObject()->AddComponent<RectNode>();
    engine().BumpHierarchy();
    // A flag left over from before the graphic was disabled would make the setters below skip
    // queueing it.
    m_queued = false;
    SetAllDirty();
}

void Graphic::OnDisable() {
    engine().BumpHierarchy();
    // Marked directly, since SetLayoutDirty does nothing for a graphic that is no longer live.
    if (RectNode* rn = rectNode()) UiSystem::Of(engine()).MarkLayoutForRebuild(*rn);
}

// Only the vertices: marking layout here would let a layout pass that resizes the rect ask for yet
// another pass.
void Graphic::OnRectDimensionsChanged() { SetVerticesDirty(); }

void Graphic::OnTransformParentChanged() { SetAllDirty(); }

}  // namespace ardel::engine
