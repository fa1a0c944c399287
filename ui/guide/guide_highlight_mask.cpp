/*
 * Covers the mask's rect with four coloured bands around a hole and answers hit tests. While there
 * is a target, Update compares its placement with the one stored in center and size and, when they
 * differ, marks the graphic dirty; OnPopulateMesh then measures the hole through HoleRect and
 * writes the bands. Hit testing does not use that geometry: it asks the target directly and
 * reports the answer to m_onMessage.
 */
#include "ui/guide/guide_highlight_mask.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/scene/scene_object.h"
#include "engine/ui/rect_node.h"

namespace ardel::ui {

namespace {

bool Same(engine::Vector2 a, engine::Vector2 b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < GuideHighlightMask::kSameSqrDistance;
}

// Starts inverted, lowest above highest, so the first point added sets all four edges; z is
// ignored.
struct Box {
    float x0 = std::numeric_limits<float>::max(), y0 = std::numeric_limits<float>::max();
    float x1 = std::numeric_limits<float>::lowest(), y1 = std::numeric_limits<float>::lowest();
    void Add(engine::Vector3 p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
};

// Corners go through world space into the local space of `into`, so nodes with different parents
// share one box. A child without a rect node is still searched, while an inactive one drops its
// whole subtree; `at` itself is not tested for being active.
void AddRects(const engine::Transform& into, const engine::SceneObject& at, Box& box) {
    if (const engine::RectNode* node = at.transform().asRectNode()) {
        for (const engine::Vector3& corner : node->GetWorldCorners()) box.Add(into.InverseTransformPoint(corner));
    }
    for (const engine::SceneObject* child : at.children()) {
        if (child->activeInHierarchy()) AddRects(into, *child, box);
    }
}

}  // namespace

// Graphics have no per-frame step; this one checks its target every frame.
GuideHighlightMask::GuideHighlightMask() { SetUpdateMask(kUpdate); }

void GuideHighlightMask::SetTarget(engine::RectNode* t) {
    arrow.Set(t);
    if (t) SetVerticesDirty();
}

void GuideHighlightMask::OnClickCallback(std::function<void(bool)> callback) { m_onMessage = std::move(callback); }

void GuideHighlightMask::Update() { DoUpdate(); }

void GuideHighlightMask::DoUpdate() {
    const engine::RectNode* t = target();
    if (!t) return;
    const engine::Vector2 position = t->anchoredPosition(), delta = t->sizeDelta();
    if (Same(position, center) && Same(delta, size)) return;
    // Stored before marking, so an unmoved target ends at the comparison above on the next frame.
    center = position;
    size = delta;
    SetAllDirty();
}

bool GuideHighlightMask::IsRaycastLocationValid(engine::Vector2 screenPoint) const {
    bool blocked = true;
    // Without a target every point is blocked. Only the target's own rect counts, not the larger
    // box HoleRect draws around its children.
    if (const engine::RectNode* t = target()) blocked = !t->ContainsWorldPoint({screenPoint.x, screenPoint.y, 0});
    if (m_onMessage) {
        // A copy: the callback may replace itself.
        auto callback = m_onMessage;
        callback(blocked);
    }
    return blocked;
}

engine::Rect GuideHighlightMask::HoleRect() const {
    const engine::RectNode* t = target();
    if (!t) return {};
    Box box;
    AddRects(transform(), *t->sceneObject(), box);
    return {box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
}

void GuideHighlightMask::OnPopulateMesh(engine::VertexBuffer& vb) {
    if (!target()) {
        // No new geometry: what was drawn stays.
        vb.Clear();
        const engine::UIMesh& old = mesh();
        for (const auto& v : old.vertices) vb.AddVert(v);
        for (std::size_t i = 0; i + 2 < old.indices.size(); i += 3) {
            vb.AddTriangle(old.indices[i], old.indices[i + 1], old.indices[i + 2]);
        }
        return;
    }
    const engine::Rect hole = HoleRect();
    const float ix0 = hole.x, iy0 = hole.y, ix1 = hole.xMax(), iy1 = hole.yMax();
    const engine::RectNode* self = rectNode();
    const engine::Vector2 pivot = self ? self->pivot() : engine::Vector2{0.5f, 0.5f};
    const float w = self ? self->rect().width : 0, h = self ? self->rect().height : 0;
    // Outer edges relative to the pivot: width 200 with pivot.x 0.25 gives -50 to 150.
    const float ox0 = -pivot.x * w, oy0 = -pivot.y * h, ox1 = (1 - pivot.x) * w, oy1 = (1 - pivot.y) * h;

    const engine::Color32 colour = engine::ToColor32(color());
    auto quad = [&](float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
        const engine::UIVertex corners[4] = {{{ax, ay, 0}, colour, {0, 0}},
                                             {{bx, by, 0}, colour, {0, 0}},
                                             {{cx, cy, 0}, colour, {0, 0}},
                                             {{dx, dy, 0}, colour, {0, 0}}};
        vb.AddQuad(corners);
    };
    vb.Clear();
    // With outer x from -100 to 100 and a hole from -20 to 30, the side bands take -100 to -20 and
    // 30 to 100 and the other two only -20 to 30, so a translucent colour is not laid twice.
    quad(ox0, oy0, ox0, oy1, ix0, oy1, ix0, oy0);  // left band, full height
    quad(ix0, iy1, ix0, oy1, ix1, oy1, ix1, iy1);  // top band, the hole's width
    quad(ix1, oy0, ix1, oy1, ox1, oy1, ox1, oy0);  // right band, full height
    quad(ix0, oy0, ix0, iy0, ix1, iy0, ix1, oy0);  // bottom band, the hole's width
}

}  // namespace ardel::ui
