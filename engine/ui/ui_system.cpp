/*
 * Gathers UI work during a frame and does it in one step: canvases are fitted to the screen,
 * marked layouts run, then queued graphics are rebuilt. Registering and marking only add handles
 * to lists, and Rebuild, hooked to the UIRebuild phase, empties the two work lists. Because the
 * lists hold handles, an object destroyed after it was marked is skipped. Graphics are taken last,
 * so those queued by the layout passes are built in the same step.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_node.h"

namespace ardel::engine {

namespace {
// Disabled or inactive components do not count, so switching off a layout group breaks the chain
// that MarkLayoutForRebuild climbs.
template <class I>
bool HasLive(const SceneObject& obj) {
    for (Component* c : obj.components()) {
        if (dynamic_cast<I*>(c) && c->isActiveAndEnabled()) return true;
    }
    return false;
}

// A scene root has depth 1 and null has 0, so dead handles sort to the front.
int DepthInTree(const SceneObject* obj) {
    int d = 0;
    for (; obj; obj = obj->parent()) ++d;
    return d;
}

// Layout passes per frame; a layout that keeps re-marking itself (a fitter
// fighting its group) settles next frame instead of spinning here.
constexpr int kMaxLayoutPasses = 8;
}  // namespace

UiSystem::UiSystem(Engine& engine) : m_engine(engine) {
    engine.AddFrameHook(FramePhase::UIRebuild, [this] { Rebuild(); });
}

UiSystem& UiSystem::Of(Engine& engine) { return engine.Service<UiSystem>(); }

std::vector<Canvas*> UiSystem::canvases() const {
    std::vector<Canvas*> out;
    for (const auto& h : m_canvases) {
        if (Canvas* c = h.get(); c && c->isActiveAndEnabled()) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

void UiSystem::RegisterCanvas(Canvas& canvas) {
    // Registering again moves the canvas to the end, behind others of equal sortingOrder.
    std::erase_if(m_canvases, [&](const Handle<Canvas>& h) { return !h || h.get() == &canvas; });
    m_canvases.emplace_back(&canvas);
}

void UiSystem::UnregisterCanvas(Canvas& canvas) {
    std::erase_if(m_canvases, [&](const Handle<Canvas>& h) { return !h || h.get() == &canvas; });
}

void UiSystem::QueueGraphic(Graphic& graphic) {
    if (graphic.m_queued) return;
    graphic.m_queued = true;
    m_graphicQueue.emplace_back(&graphic);
}

void UiSystem::MarkLayoutForRebuild(RectNode& node) {
    SceneObject* obj = node.sceneObject();
    if (!obj) return;
    SceneObject* root = obj;
    // With groups on A and B in A > B > C, marking C gives A; without the group on B the climb
    // stops at once and gives C.
    for (SceneObject* up = obj->parent(); up && HasLive<LayoutGroupController>(*up); up = up->parent()) root = up;
    if (root == obj && !HasLive<LayoutController>(*obj)) return;
    Handle<Component> handle(&root->transform());
    if (std::find(m_layoutRoots.begin(), m_layoutRoots.end(), handle) == m_layoutRoots.end()) {
        m_layoutRoots.push_back(handle);
    }
}

void UiSystem::RunLayout(RectNode& root) {
    LayoutRebuilder::RunPass(root, [this](const std::function<void()>& call) { m_engine.Invoke(call); });
}

void UiSystem::Rebuild() {
    if (m_rebuilding > 0) return;
    ++m_rebuilding;
    ++m_frames;
    for (Canvas* c : canvases()) c->FitScreen();
    for (int pass = 0; pass < kMaxLayoutPasses && !m_layoutRoots.empty(); ++pass) {
        // Taking the list first lets marks made while layouts run collect for the next pass.
        auto roots = std::move(m_layoutRoots);
        m_layoutRoots.clear();
        std::stable_sort(roots.begin(), roots.end(), [](const Handle<Component>& a, const Handle<Component>& b) {
            return DepthInTree(a ? a->sceneObject() : nullptr) < DepthInTree(b ? b->sceneObject() : nullptr);
        });
        for (auto& h : roots) {
            if (Component* c = h.get()) {
                if (auto* rn = dynamic_cast<RectNode*>(c)) RunLayout(*rn);
            }
        }
    }
    auto queue = std::move(m_graphicQueue);
    m_graphicQueue.clear();
    std::size_t count = 0;
    for (auto& h : queue) {
        Graphic* g = h.get();
        if (!g) continue;
        // Cleared before the rebuild, so a graphic that changes during it can queue itself for the
        // next frame.
        g->m_queued = false;
        if (!g->isActiveAndEnabled()) continue;
        m_engine.Invoke([&] { g->Rebuild(); });
        ++count;
    }
    m_lastRebuildCount = count;
    --m_rebuilding;
}

}  // namespace ardel::engine
