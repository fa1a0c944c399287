/*
 * Answers what size an object wants by polling the layout elements among its components. One
 * shared lookup settles priorities for the min, preferred and flexible queries, which differ in
 * the getter they pass and in the answer for an object without live elements. Nothing is cached,
 * so each query reads the components as they are now.
 */
#include "engine/ui/layout_utility.h"

#include <algorithm>
#include <climits>

#include "engine/scene/scene_object.h"
#include "engine/ui/layout.h"
#include "engine/ui/layout_element_override.h"

namespace ardel::engine::layout_utility {

namespace {

using Getter = float (LayoutElement::*)() const;

// fallback answers for an object without any live element; none answers
// when the elements there have no opinion.
float Property(const RectNode& node, Getter get, float fallback, float none) {
    const SceneObject* obj = node.sceneObject();
    if (!obj) return fallback;
    bool anyElement = false;
    int best = INT_MIN;
    float value = none;
    for (Component* c : obj->components()) {
        auto* e = dynamic_cast<LayoutElement*>(c);
        if (!e || !c->isActiveAndEnabled()) continue;
        anyElement = true;
        const float v = (e->*get)();
        // A negative value is no opinion, yet the element has been counted, so if nobody else
        // answers the result is none and not the fallback.
        if (v < 0) continue;
        const int p = e->layoutPriority();
        // Priority beats size: with 100 and 80 at priority 0 and 50 at priority 1 the answer is
        // 50; if the last reports -1, it is 100.
        if (p > best) {
            best = p;
            value = v;
        } else if (p == best) {
            value = std::max(value, v);
        }
    }
    return anyElement ? value : fallback;
}

float SizeOf(const RectNode& node, int axis) { return axis == 0 ? node.rect().width : node.rect().height; }

}  // namespace

float GetMinSize(const RectNode& node, int axis) {
    return Property(node, axis == 0 ? &LayoutElement::minWidth : &LayoutElement::minHeight, SizeOf(node, axis), 0);
}

float GetPreferredSize(const RectNode& node, int axis) {
    const float preferred = Property(node, axis == 0 ? &LayoutElement::preferredWidth : &LayoutElement::preferredHeight,
                                     SizeOf(node, axis), 0);
    // The two values may come from different elements, so a min of 120 with a preferred of 80
    // gives 120.
    return std::max(GetMinSize(node, axis), preferred);
}

float GetFlexibleSize(const RectNode& node, int axis) {
    return Property(node, axis == 0 ? &LayoutElement::flexibleWidth : &LayoutElement::flexibleHeight, 0, 0);
}

bool IgnoresLayout(const RectNode& node) {
    const SceneObject* obj = node.sceneObject();
    if (!obj) return true;
    for (Component* c : obj->components()) {
        auto* e = dynamic_cast<LayoutElementOverride*>(c);
        if (e && c->isActiveAndEnabled() && e->ignoreLayout()) return true;
    }
    return false;
}

}  // namespace ardel::engine::layout_utility
