#pragma once
// The event system of one engine: after the frame's input step it hit-tests
// the mouse and each touch against every canvas's graphics and delivers
// pointer events (enter, exit, down, up, click, potential drag, begin drag,
// drag, end drag, drop, scroll) to handler components, and keeps one
// selected object (select, deselect, update-selected each frame).
//
// A pointer event goes to the first object, from the hit object up through
// its parents, that has a live handler of its kind (ExecuteHierarchy); every
// live handler of that kind on that object receives it. Enter and exit go to
// each object the pointer came into or left: from the hit object up to the
// nearest ancestor it shares with the previous one. Execute delivers one
// event to one given object alone, without climbing.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/pointer_event.h"

namespace ardel::engine {

class Canvas;
class Engine;
class Graphic;
class RectNode;

class EventSystem {
public:
    // Pixels a press must move before it becomes a drag.
    static constexpr float kDragThreshold = 10.0f;
    // Two clicks on the same object closer than this count as one series.
    static constexpr double kDoubleClickTime = 0.3;

    explicit EventSystem(Engine& engine);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;
    static EventSystem& Of(Engine& engine);

    // --- selection
    SceneObject* selectedObject() const { return m_selected.get(); }
    // Deselect to the old object, select to the new; selecting from inside a
    // select or deselect handler is ignored.
    void SetSelectedObject(SceneObject* object);

    // Tab's step: the next (+1) or previous (-1) live, interactable selectable
    // in tree order (the order canvases draw in), wrapping round; the first
    // or last when nothing is selected.
    void Navigate(int direction);

    // --- hit testing
    // Graphics under a screen point, front first: canvases from the one drawn
    // last, and within a canvas from the graphic drawn last.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
    // Whether the pointer (-1 the mouse, 0.. a finger) is over a UI object.
    bool IsPointerOverObject(int pointerId = -1) const;
    // The record of a pointer as it stands (nullptr when unknown): -1, -2, -3
    // the mouse's left, right and middle buttons, 0.. fingers.
    const PointerEventData* pointerData(int pointerId) const;

    // The frame's step; the input hook calls it, tests may too.
    void Process();

    // --- delivery
    // One event to every live handler of H on `target` alone. Returns
    // whether any handler took it.
    template <class H, class D>
    static bool Execute(SceneObject* target, D& data, void (H::*fn)(D&));
    // The first object from `root` up through its parents with a live handler
    // of H gets the event; returns it (nullptr when none did).
    template <class H, class D>
    static SceneObject* ExecuteHierarchy(SceneObject* root, D& data, void (H::*fn)(D&));
    // The object that ExecuteHierarchy would deliver to.
    template <class H>
    static SceneObject* GetEventHandler(SceneObject* root);
    template <class H>
    static bool HasHandler(SceneObject* object);

private:
    struct Pointer {
        PointerEventData data;
        Handle<SceneObject> lastPress;  // the object of the previous click series
        bool seen = false;
    };
    struct CanvasCache {
        Handle<Canvas> canvas;
        std::uint64_t hierarchy = 0, world = 0;
        // A world box as its edges, so the scan does no arithmetic.
        struct Box {
            float x0, y0, x1, y1;
        };
        // Parallel lists: world boxes, their graphics, nodes and node versions.
        std::vector<Box> bounds;
        std::vector<Graphic*> graphics;
        std::vector<const RectNode*> nodes;
        std::vector<std::uint64_t> versions;
    };

    void ProcessKeyboard();
    void ProcessMouse();
    void ProcessTouches();
    void ProcessPress(Pointer& p, bool pressed, bool released);
    void ProcessDrag(PointerEventData& data);
    void HandleEnterExit(PointerEventData& data, SceneObject* newEnter);
    void UpdateRaycast(PointerEventData& data);
    CanvasCache& CacheFor(Canvas& canvas);
    static void Report(std::exception_ptr error);

    Engine& m_engine;
    std::uint64_t m_hook = 0;
    Handle<SceneObject> m_selected;
    bool m_selecting = false;
    std::map<int, Pointer> m_pointers;
    Vector2 m_lastMouse;
    bool m_mouseSeen = false;
    std::vector<CanvasCache> m_caches;
};

template <class H, class D>
bool EventSystem::Execute(SceneObject* target, D& data, void (H::*fn)(D&)) {
    if (!target || !target->activeInHierarchy()) return false;
    // Handles: a handler may destroy or disable the others.
    std::vector<Handle<Component>> handlers;
    for (Component* c : target->components()) {
        if (c->isActiveAndEnabled() && dynamic_cast<H*>(c)) handlers.emplace_back(c);
    }
    bool any = false;
    for (const auto& h : handlers) {
        Component* c = h.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        any = true;
        try {
            (dynamic_cast<H*>(c)->*fn)(data);
        } catch (...) {
            // One failing handler does not stop the others or the pointer's bookkeeping.
            Report(std::current_exception());
        }
    }
    return any;
}

template <class H>
bool EventSystem::HasHandler(SceneObject* object) {
    if (!object || !object->activeInHierarchy()) return false;
    for (Component* c : object->components()) {
        if (c->isActiveAndEnabled() && dynamic_cast<H*>(c)) return true;
    }
    return false;
}

template <class H>
SceneObject* EventSystem::GetEventHandler(SceneObject* root) {
    for (SceneObject* at = root; at; at = at->parent()) {
        if (HasHandler<H>(at)) return at;
    }
    return nullptr;
}

template <class H, class D>
SceneObject* EventSystem::ExecuteHierarchy(SceneObject* root, D& data, void (H::*fn)(D&)) {
    SceneObject* target = GetEventHandler<H>(root);
    if (!target) return nullptr;
    Handle<SceneObject> keep(target);
    Execute<H>(target, data, fn);
    return keep.get();
}

}  // namespace ardel::engine
