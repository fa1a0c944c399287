/*
 * Fits a root canvas to the screen and lists its live graphics in tree order. FitScreen first
 * takes the scale factor from an active CanvasScaler on the same object, then lays out the rect
 * with it. The graphics list is cached against the engine's hierarchy version, which enabling or
 * disabling a canvas bumps.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

namespace ardel::engine {

Canvas::Canvas() { SetUpdateMask(0); }
Canvas::~Canvas() = default;

void Canvas::SetScaleFactor(float factor) {
    // NaN fails the first test too; a refused factor leaves the previous one in place.
    if (!(factor > 0.0f) || !std::isfinite(factor)) return;
    m_scaleFactor = factor;
}

RectNode& Canvas::rectNode() const {
    SceneObject* obj = sceneObject();
    if (!obj->transform().asRectNode()) obj->AddComponent<RectNode>();
    return *obj->transform().asRectNode();
}

bool Canvas::isRootCanvas() const {
    for (SceneObject* at = sceneObject()->parent(); at; at = at->parent()) {
        // A disabled canvas further up does not count, so this one then acts as the root.
        if (auto* c = at->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return false;
    }
    return true;
}

const std::vector<Graphic*>& Canvas::graphics() const {
    const std::uint64_t version = engine().hierarchyVersion();
    if (version == m_graphicsVersion) return m_graphics;
    m_graphics.clear();
    for (Graphic* g : sceneObject()->GetComponentsInChildren<Graphic>(false)) {
        if (!g->isActiveAndEnabled()) continue;
        // The depth is the graphic's index in this list and is rewritten on each rebuild.
        g->m_depth = static_cast<int>(m_graphics.size());
        m_graphics.push_back(g);
    }
    m_graphicsVersion = version;
    return m_graphics;
}

Vector2 Canvas::ScreenPointToLocal(const RectNode& node, Vector2 screen) const {
    const Vector3 local = node.InverseTransformPoint({screen.x, screen.y, 0});
    return {local.x, local.y};
}

void Canvas::FitScreen() {
    if (!isRootCanvas()) return;
    const float w = static_cast<float>(engine().screenWidth());
    const float h = static_cast<float>(engine().screenHeight());
    if (auto* scaler = sceneObject()->GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled()) {
        SetScaleFactor(scaler->ComputeScaleFactor(engine().screenWidth(), engine().screenHeight()));
    }
    const float s = m_scaleFactor;
    RectNode& rn = rectNode();
    rn.AddDriver(*this, kDrivenAll);
    rn.SetLocalRotation(Quaternion::identity());
    rn.SetLocalScale({s, s, 1});
    // On a 1920 by 1080 screen with s = 2 the rect is 960 by 540, centred at (960, 540), and its
    // scale brings it back to full size.
    rn.SetLayout({0, 0}, {0, 0}, {0.5f, 0.5f}, {w * 0.5f, h * 0.5f}, {w / s, h / s});
}

void Canvas::OnEnable() {
    engine().BumpHierarchy();
    UiSystem::Of(engine()).RegisterCanvas(*this);
    EventSystem::Of(engine());  // a canvas takes pointer input from now on
    FitScreen();
}

void Canvas::OnDisable() {
    engine().BumpHierarchy();
    // Looks the node up directly because rectNode() would add a missing one.
    if (RectNode* rn = sceneObject()->transform().asRectNode()) rn->RemoveDriver(*this);
    UiSystem::Of(engine()).UnregisterCanvas(*this);
}

float CanvasScaler::ComputeScaleFactor(int screenWidth, int screenHeight) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    const float lw = std::log2(static_cast<float>(screenWidth) / referenceResolution.x);
    const float lh = std::log2(static_cast<float>(screenHeight) / referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms lets a doubling and a halving cancel out. For an 800 by 600 reference on
    // a 1600 by 600 screen, lw is 1 and lh is 0; a match of 0.5 gives 2^0.5, about 1.41.
    return std::exp2(lw + (lh - lw) * m);
}

}  // namespace ardel::engine
