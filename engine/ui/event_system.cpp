/*
 * Turns each frame's keyboard, touch and mouse input into handler calls on scene objects. Process
 * notifies the selected object first, then handles keys, touches and the mouse. For each pointer a
 * raycast finds the topmost graphic, and the press, hover and drag steps act on that hit. Pointer
 * state stays in m_pointers between frames, which ties a release to its press. Objects are held
 * through handles because a handler may destroy them.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/scene/engine.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace ardel::engine {

namespace {

// Finds the nearest shared ancestor, where an object counts as its own. The result is null when
// either side is null or they sit in separate trees.
SceneObject* CommonRoot(SceneObject* a, SceneObject* b) {
    for (SceneObject* x = a; x; x = x->parent()) {
        for (SceneObject* y = b; y; y = y->parent()) {
            if (x == y) return x;
        }
    }
    return nullptr;
}

// From `from` up to `stop` (not included), innermost first.
std::vector<Handle<SceneObject>> Chain(SceneObject* from, SceneObject* stop) {
    // Holds handles, since a handler run for one link may destroy the others.
    std::vector<Handle<SceneObject>> out;
    for (SceneObject* at = from; at && at != stop; at = at->parent()) out.emplace_back(at);
    return out;
}

bool Moving(const PointerEventData& d) { return d.delta.x != 0 || d.delta.y != 0; }

bool PastDragThreshold(const PointerEventData& d) {
    // ProcessPress turns the threshold on at every press. A handler that turns it off lets the
    // first movement start the drag.
    if (!d.useDragThreshold) return true;
    const float dx = d.position.x - d.pressPosition.x, dy = d.position.y - d.pressPosition.y;
    // Compares squares to save a root. The distance is measured from where the press began, so
    // slow movement adds up over frames.
    return dx * dx + dy * dy >= EventSystem::kDragThreshold * EventSystem::kDragThreshold;
}

}  // namespace

EventSystem::EventSystem(Engine& engine) : m_engine(engine) {
    // The input's own step comes first, so this sees the frame's input.
    Input::Of(engine);
    m_hook = engine.AddFrameHook(FramePhase::Input, [this] { Process(); });
}

EventSystem::~EventSystem() = default;

EventSystem& EventSystem::Of(Engine& engine) { return engine.Service<EventSystem>(); }

void EventSystem::Report(std::exception_ptr error) { Log::Exception(error); }

void EventSystem::SetSelectedObject(SceneObject* object) {
    // While a change is under way, a select or deselect handler that calls this again is ignored.
    if (m_selecting || m_selected.get() == object) return;
    m_selecting = true;
    BaseEventData data;
    Handle<SceneObject> old = m_selected;
    if (old) Execute<DeselectHandler>(old.get(), data, &DeselectHandler::OnDeselect);
    // Changed between the two calls: OnDeselect still sees the old selection and OnSelect already
    // sees the new one.
    m_selected = object;
    BaseEventData selectData;
    if (object) Execute<SelectHandler>(object, selectData, &SelectHandler::OnSelect);
    m_selecting = false;
}

// Use the returned reference before the next call, which may erase or add entries.
EventSystem::CanvasCache& EventSystem::CacheFor(Canvas& canvas) {
    std::erase_if(m_caches, [](const CanvasCache& c) { return !c.canvas; });
    CanvasCache* cache = nullptr;
    for (auto& c : m_caches) {
        if (c.canvas.get() == &canvas) cache = &c;
    }
    if (!cache) {
        cache = &m_caches.emplace_back();
        cache->canvas = &canvas;
    }
    const std::uint64_t hierarchy = m_engine.hierarchyVersion();
    const std::uint64_t world = Transform::LatestWorldVersion();
    // With neither the tree nor any world transform changed, the boxes still hold and nothing is
    // recomputed.
    if (cache->hierarchy == hierarchy && cache->world == world) return *cache;
    // Only a changed tree rebuilds the list; a moved node refreshes its own box.
    if (cache->hierarchy != hierarchy) {
        // graphics, nodes, bounds and versions are parallel: one index means the same graphic in
        // all four.
        cache->graphics = canvas.graphics();
        cache->bounds.assign(cache->graphics.size(), CanvasCache::Box{});
        cache->versions.assign(cache->graphics.size(), 0);
        cache->nodes.clear();
        for (Graphic* g : cache->graphics) cache->nodes.push_back(g->rectNode());
    }
    for (std::size_t i = 0; i < cache->graphics.size(); ++i) {
        const RectNode* node = cache->nodes[i];
        const std::uint64_t v = node ? node->worldVersion() : 0;
        // After a rebuild the stored versions are 0, which a graphic without a node also reports.
        // The hierarchy test makes sure that such a box is filled in too.
        if (v != cache->versions[i] || cache->hierarchy != hierarchy) {
            const Rect r = cache->graphics[i]->worldBounds();
            // The same sums Rect::Contains makes, once.
            cache->bounds[i] = {r.x, r.y, r.x + r.width, r.y + r.height};
            cache->versions[i] = v;
        }
    }
    // Stored after the loop, because the loop still compares against the old value.
    cache->hierarchy = hierarchy;
    cache->world = world;
    return *cache;
}

// Returns hits topmost first: canvases are walked in reverse drawing order, and so are the
// graphics in each one.
std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) {
    std::vector<RaycastResult> out;
    const auto canvases = UiSystem::Of(m_engine).canvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* canvas = *it;
        if (!canvas->isRootCanvas()) continue;  // drawn, and hit, with its root canvas
        const CanvasCache& cache = CacheFor(*canvas);
        const CanvasCache::Box* boxes = cache.bounds.data();
        const float px = screenPoint.x, py = screenPoint.y;
        // Topmost first, in blocks of 32 boxes: a block is counted without
        // branches (the compiler vectorises it; a point falls on few boxes),
        // and only a block that holds the point is looked at box by box.
        for (std::size_t end = cache.bounds.size(); end > 0;) {
            // 70 boxes are taken as 38 to 69, then 6 to 37, then 0 to 5.
            const std::size_t begin = end > 32 ? end - 32 : 0;
            int holding = 0;
            for (std::size_t k = begin; k < end; ++k) {
                const CanvasCache::Box& b = boxes[k];
                // Single & instead of && evaluates all four tests without a jump, adding 1 or 0
                // per box.
                holding += (px >= b.x0) & (px <= b.x1) & (py >= b.y0) & (py <= b.y1);
            }
            // Stops as soon as every counted box has been found, so the rest of the block is not
            // scanned.
            for (std::size_t i = end; holding > 0 && i-- > begin;) {
                const CanvasCache::Box& b = boxes[i];
                if (!((px >= b.x0) & (px <= b.x1) & (py >= b.y0) & (py <= b.y1))) continue;
                // Counts boxes, not hits, so it goes down even if the graphic then refuses the
                // ray.
                --holding;
                Graphic* g = cache.graphics[i];
                // The box is only a coarse test; the graphic has the last word on whether the
                // point hits it.
                if (!g->raycastTarget() || !g->Raycast(screenPoint)) continue;
                RaycastResult r;
                r.object = g->sceneObject();
                r.graphic = g;
                r.depth = static_cast<int>(i);
                r.sortingOrder = canvas->sortingOrder;
                r.screenPosition = screenPoint;
                r.worldPosition = {screenPoint.x, screenPoint.y, 0};
                out.push_back(std::move(r));
            }
            end = begin;
        }
    }
    return out;
}

// A pointer that has not been seen yet gives false.
bool EventSystem::IsPointerOverObject(int pointerId) const {
    const PointerEventData* d = pointerData(pointerId);
    return d && d->pointerEnter;
}

const PointerEventData* EventSystem::pointerData(int pointerId) const {
    auto it = m_pointers.find(pointerId);
    return it == m_pointers.end() ? nullptr : &it->second.data;
}

void EventSystem::UpdateRaycast(PointerEventData& data) {
    auto hits = RaycastAll(data.position);
    data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
}

void EventSystem::Process() {
    if (SceneObject* selected = m_selected.get()) {
        BaseEventData data;
        Execute<UpdateSelectedHandler>(selected, data, &UpdateSelectedHandler::OnUpdateSelected);
    }
    ProcessKeyboard();
    ProcessTouches();
    ProcessMouse();
}

void EventSystem::ProcessKeyboard() {
    const Input& input = Input::Of(m_engine);
    for (const KeyboardEvent& e : input.keyboardEvents()) {
        // The selected object first; each event may change who that is.
        bool taken = false;
        if (SceneObject* selected = m_selected.get(); selected && selected->activeInHierarchy()) {
            for (Component* c : selected->components()) {
                auto* h = dynamic_cast<KeyboardHandler*>(c);
                if (!h || !c->isActiveAndEnabled()) continue;
                try {
                    taken = h->OnKeyboardEvent(e);
                } catch (...) {
                    Report(std::current_exception());
                    // A handler that throws counts as having taken the key, so Tab or Return does
                    // not also navigate or submit.
                    taken = true;
                }
                // Only the first live keyboard handler on the object is asked; later ones do not
                // see the event.
                break;
            }
        }
        if (taken || e.isText) continue;
        if (e.code == KeyCode::Tab && !(e.modifiers & (kModControl | kModAlt | kModCommand))) {
            Navigate(e.shift() ? -1 : 1);
        } else if ((e.code == KeyCode::Return || e.code == KeyCode::KeypadEnter) && !e.repeat && m_selected) {
            BaseEventData data;
            Execute<SubmitHandler>(m_selected.get(), data, &SubmitHandler::OnSubmit);
        }
    }
}

// Collects interactable objects in tree order and moves the selection one place along, wrapping at
// both ends. Roots and children go onto the stack in reverse so that the first one is popped
// first.
void EventSystem::Navigate(int direction) {
    std::vector<SceneObject*> order;
    std::vector<SceneObject*> stack;
    const auto roots = m_engine.roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
    // Depth first, iteratively: a deep tree cannot exhaust the stack.
    while (!stack.empty()) {
        SceneObject* at = stack.back();
        stack.pop_back();
        // Skipping an inactive object skips everything below it, as its children are never pushed.
        if (!at->activeInHierarchy()) continue;
        for (Component* c : at->components()) {
            auto* s = dynamic_cast<Selectable*>(c);
            if (s && s->IsInteractable()) {
                order.push_back(at);
                // An object with several selectables takes one place in the order.
                break;
            }
        }
        for (std::size_t i = at->childCount(); i-- > 0;) stack.push_back(at->GetChild(i));
    }
    if (order.empty()) return;
    const auto current = std::find(order.begin(), order.end(), m_selected.get());
    std::size_t next;
    // With no selection, or one outside the list, forward starts at the first object and backward
    // at the last.
    if (current == order.end()) {
        next = direction >= 0 ? 0 : order.size() - 1;
    } else {
        const auto i = static_cast<std::size_t>(current - order.begin());
        // With three objects, forward from 2 gives 3 % 3 = 0 and backward from 0 gives (0 + 2) % 3
        // = 2. Adding the size first keeps the unsigned index from going below zero.
        next = direction >= 0 ? (i + 1) % order.size() : (i + order.size() - 1) % order.size();
    }
    SetSelectedObject(order[next]);
}

void EventSystem::ProcessTouches() {
    const Input& input = Input::Of(m_engine);
    for (const Touch& t : input.touches()) {
        // Checks count first, since indexing would create the entry.
        const bool known = m_pointers.count(t.fingerId) && m_pointers[t.fingerId].seen;
        Pointer& p = m_pointers[t.fingerId];
        PointerEventData& d = p.data;
        d.pointerId = t.fingerId;
        d.button = PointerEventData::InputButton::Left;
        // A finger first seen in another phase (it went down and moved
        // between two frames) still presses first.
        const bool pressed = t.phase == TouchPhase::Began || !known;
        const bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        d.position = t.position;
        d.delta = pressed ? Vector2{} : t.deltaPosition;
        d.scrollDelta = {};
        UpdateRaycast(d);
        // Clearing `seen` makes the next touch with this id a new press. The entry itself stays,
        // so its click time and last press can still make a double click.
        p.seen = !released;
        // A finger has no hover before it lands, so the enter calls are made here, ahead of the
        // press handlers.
        if (pressed) HandleEnterExit(d, d.pointerCurrentRaycast.object.get());
        ProcessPress(p, pressed, released);
        if (!released) {
            HandleEnterExit(d, d.pointerCurrentRaycast.object.get());
            ProcessDrag(d);
        } else {
            // A lifted finger is over nothing; its exits come after the up and click calls.
            HandleEnterExit(d, nullptr);
        }
    }
}

void EventSystem::ProcessMouse() {
    const Input& input = Input::Of(m_engine);
    if (!input.mousePresent()) return;
    const Vector2 pos = input.mousePosition();
    // The first reading has no earlier position to compare with, so it counts as no movement.
    const Vector2 delta = m_mouseSeen ? Vector2{pos.x - m_lastMouse.x, pos.y - m_lastMouse.y} : Vector2{};
    m_lastMouse = pos;
    m_mouseSeen = true;

    // Mouse buttons 0, 1 and 2 use pointer ids -1, -2 and -3.
    Pointer& left = m_pointers[-1];
    left.data.pointerId = -1;
    left.data.button = PointerEventData::InputButton::Left;
    left.data.position = pos;
    left.data.delta = delta;
    left.data.scrollDelta = input.mouseScrollDelta();
    UpdateRaycast(left.data);

    for (int b = 0; b < 3; ++b) {
        Pointer& p = m_pointers[-1 - b];
        PointerEventData& d = p.data;
        if (b > 0) {
            d.pointerId = -1 - b;
            d.button = static_cast<PointerEventData::InputButton>(b);
            d.position = pos;
            d.delta = delta;
            d.scrollDelta = left.data.scrollDelta;
            // One raycast serves all three buttons, as they share a position.
            d.pointerCurrentRaycast = left.data.pointerCurrentRaycast;
        }
        ProcessPress(p, input.GetMouseButtonDown(b), input.GetMouseButtonUp(b));
        // Only the left button's pointer tracks hover, so ids -2 and -3 are never reported as over
        // an object.
        if (b == 0) HandleEnterExit(d, d.pointerCurrentRaycast.object.get());
        if (input.GetMouseButton(b)) ProcessDrag(d);
    }

    PointerEventData& d = m_pointers[-1].data;
    if (d.scrollDelta.x != 0 || d.scrollDelta.y != 0) {
        // Sent once per frame, through the left button's data.
        ExecuteHierarchy<ScrollHandler>(d.pointerCurrentRaycast.object.get(), d, &ScrollHandler::OnScroll);
    }
}

// Press and release are separate tests, not alternatives: a button that goes down and up within
// one frame runs both, in that order, and can still click.
void EventSystem::ProcessPress(Pointer& p, bool pressed, bool released) {
    PointerEventData& d = p.data;
    if (pressed) {
        SceneObject* hit = d.pointerCurrentRaycast.object.get();
        d.used = false;
        d.eligibleForClick = true;
        // Without movement ProcessDrag returns at once, so no drag begins in the frame of the
        // press.
        d.delta = {};
        d.dragging = false;
        d.useDragThreshold = true;
        d.pressPosition = d.position;
        d.pointerPressRaycast = d.pointerCurrentRaycast;
        // Pressing anywhere but on the selected object's selection handler drops the selection.
        if (GetEventHandler<SelectHandler>(hit) != m_selected.get()) SetSelectedObject(nullptr);
        SceneObject* press = ExecuteHierarchy<PointerDownHandler>(hit, d, &PointerDownHandler::OnPointerDown);
        hit = d.pointerCurrentRaycast.object.get();  // a handler may have destroyed it
        // If no pointer-down handler took the press, the click handler becomes the pressed object,
        // so the release has something to match.
        if (!press) press = GetEventHandler<PointerClickHandler>(hit);
        const double now = m_engine.time().unscaledTime;
        // Measured from press to press. Quick presses on one object count 1, 2, 3; a different
        // object or a longer gap starts again at 1.
        if (press && press == p.lastPress.get() && now - d.clickTime < kDoubleClickTime) {
            ++d.clickCount;
        } else {
            d.clickCount = 1;
        }
        d.clickTime = now;
        d.pointerPress = press;
        d.rawPointerPress = hit;
        p.lastPress = press;
        // The drag target is fixed at the press and kept until release, even if the pointer leaves
        // it.
        d.pointerDrag = GetEventHandler<DragHandler>(hit);
        if (d.pointerDrag) {
            Execute<InitializePotentialDragHandler>(d.pointerDrag.get(), d,
                                                    &InitializePotentialDragHandler::OnInitializePotentialDrag);
        }
    }
    if (released) {
        // The up call goes to the object that was pressed, wherever the pointer is now.
        Execute<PointerUpHandler>(d.pointerPress.get(), d, &PointerUpHandler::OnPointerUp);
        SceneObject* hit = d.pointerCurrentRaycast.object.get();
        SceneObject* clickHandler = GetEventHandler<PointerClickHandler>(hit);
        // A click needs the handler under the release point to be the pressed object; pressing one
        // button and releasing over another clicks neither. A drop is considered only when there
        // was no click.
        if (d.pointerPress && d.pointerPress.get() == clickHandler && d.eligibleForClick) {
            Execute<PointerClickHandler>(d.pointerPress.get(), d, &PointerClickHandler::OnPointerClick);
        } else if (d.pointerDrag && d.dragging) {
            ExecuteHierarchy<DropHandler>(hit, d, &DropHandler::OnDrop);
        }
        d.eligibleForClick = false;
        d.pointerPress = {};
        d.rawPointerPress = {};
        // The drag ends after the drop, so a drop handler still finds `dragging` and `pointerDrag`
        // set.
        if (d.pointerDrag && d.dragging) Execute<EndDragHandler>(d.pointerDrag.get(), d, &EndDragHandler::OnEndDrag);
        d.dragging = false;
        d.pointerDrag = {};
    }
}

void EventSystem::ProcessDrag(PointerEventData& d) {
    // A pointer held still sends no drag calls.
    if (!d.pointerDrag || !Moving(d)) return;
    if (!d.dragging && PastDragThreshold(d)) {
        Execute<BeginDragHandler>(d.pointerDrag.get(), d, &BeginDragHandler::OnBeginDrag);
        // Set after the call, so OnBeginDrag itself sees `dragging` as false.
        d.dragging = true;
    }
    if (!d.dragging) return;
    // A drag taken by another object ends the press: no click comes of it.
    if (d.pointerPress && d.pointerPress.get() != d.pointerDrag.get()) {
        Execute<PointerUpHandler>(d.pointerPress.get(), d, &PointerUpHandler::OnPointerUp);
        d.eligibleForClick = false;
        d.pointerPress = {};
        d.rawPointerPress = {};
    }
    Execute<DragHandler>(d.pointerDrag.get(), d, &DragHandler::OnDrag);
}

// Sends exits and enters only for the part of the tree that changed. Going from C under B under A
// to D under A exits C, then B, and enters D; A hears nothing.
void EventSystem::HandleEnterExit(PointerEventData& d, SceneObject* newEnter) {
    if (!newEnter || !d.pointerEnter) {
        // This also covers a hovered object that was destroyed: its parents can no longer be
        // reached from it, so the recorded list says who gets an exit.
        auto hovered = std::move(d.hovered);
        d.hovered.clear();
        for (const auto& h : hovered) Execute<PointerExitHandler>(h.get(), d, &PointerExitHandler::OnPointerExit);
        if (!newEnter) {
            d.pointerEnter = {};
            return;
        }
    }
    if (d.pointerEnter.get() == newEnter) return;
    // An exit handler may destroy the new object; the handle then reads as empty instead of
    // dangling.
    Handle<SceneObject> keep(newEnter);
    SceneObject* common = CommonRoot(d.pointerEnter.get(), newEnter);
    if (SceneObject* old = d.pointerEnter.get()) {
        for (const auto& h : Chain(old, common)) {
            Execute<PointerExitHandler>(h.get(), d, &PointerExitHandler::OnPointerExit);
        }
    }
    d.pointerEnter = keep;
    for (const auto& h : Chain(keep.get(), common)) {
        Execute<PointerEnterHandler>(h.get(), d, &PointerEnterHandler::OnPointerEnter);
    }
    // Records the whole chain up to the root, including ancestors that got no enter call this
    // time, so a later full exit reaches them all.
    d.hovered = Chain(keep.get(), nullptr);
}

}  // namespace ardel::engine
