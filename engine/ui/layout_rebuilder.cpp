/*
 * Collects the active rect nodes under a root and runs four sweeps over them: horizontal inputs,
 * horizontal placement, vertical inputs, vertical placement. Inputs go children first because a
 * parent's needs build on theirs; placement goes parents first because a child is sized within its
 * parent. Since widths are settled before heights are asked for, a height may depend on the width.
 */
#include "engine/ui/layout_rebuilder.h"

#include <vector>

#include "engine/scene/scene_object.h"
#include "engine/ui/layout.h"

namespace ardel::engine {

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectNode& root) {
    // Called directly: a failure reaches the caller, who asked for this pass.
    RunPass(root, [](const std::function<void()>& call) { call(); });
}

void LayoutRebuilder::RunPass(RectNode& root, const Runner& run) {
    SceneObject* top = root.sceneObject();
    if (!top || !top->activeInHierarchy()) return;
    std::vector<Handle<SceneObject>> order;  // parents first
    std::vector<SceneObject*> stack{top};
    while (!stack.empty()) {
        SceneObject* at = stack.back();
        stack.pop_back();
        order.emplace_back(at);
        // Pushed last to first so that the stack yields them in child order: for A, B it takes B
        // then A, and pops A first.
        for (std::size_t i = at->childCount(); i-- > 0;) {
            SceneObject* child = at->GetChild(i);
            // A child that is inactive or has no rect node cuts off its whole subtree, even if
            // rect nodes lie deeper.
            if (child->activeInHierarchy() && child->transform().asRectNode()) stack.push_back(child);
        }
    }
    // Components are looked up afresh for each step.
    auto each = [&](bool bottomUp, auto&& fn) {
        auto visit = [&](const Handle<SceneObject>& h) {
            SceneObject* o = h.get();
            if (!o) return;
            for (Component* c : o->components()) {
                if (c->isActiveAndEnabled()) fn(c);
            }
        };
        if (bottomUp) {
            for (auto it = order.rbegin(); it != order.rend(); ++it) visit(*it);
        } else {
            for (const auto& h : order) visit(h);
        }
    };
    each(true, [&](Component* c) {
        if (auto* e = dynamic_cast<LayoutElement*>(c)) run([e] { e->CalculateLayoutInputHorizontal(); });
    });
    each(false, [&](Component* c) {
        if (auto* l = dynamic_cast<LayoutController*>(c)) run([l] { l->SetLayoutHorizontal(); });
    });
    each(true, [&](Component* c) {
        if (auto* e = dynamic_cast<LayoutElement*>(c)) run([e] { e->CalculateLayoutInputVertical(); });
    });
    each(false, [&](Component* c) {
        if (auto* l = dynamic_cast<LayoutController*>(c)) run([l] { l->SetLayoutVertical(); });
    });
}

}  // namespace ardel::engine
