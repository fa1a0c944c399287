#pragma once
// Pointer events as the event system delivers them, and the handler
// interfaces components implement to receive them. A component receives an
// event when it is the first handler of that kind found from the object
// under the pointer up through its parents (engine/ui/event_system.h).
#include <cstdint>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/object.h"

namespace ardel::engine {

class SceneObject;
class Graphic;
struct KeyboardEvent;

// One graphic under a point; depth is its drawing position (higher is in front).
struct RaycastResult {
    Handle<SceneObject> object;
    Handle<Graphic> graphic;
    int depth = 0;
    int sortingOrder = 0;
    Vector2 screenPosition;
    Vector3 worldPosition;
    bool isValid() const { return static_cast<bool>(object); }
};

// Events without a pointer (select, deselect, update-selected).
struct BaseEventData {
    bool used = false;
    void Use() { used = true; }
};

struct PointerEventData : BaseEventData {
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    int pointerId = -1;  // -1 the mouse's left button, 0.. touches
    InputButton button = InputButton::Left;
    Vector2 position;       // screen pixels, origin bottom-left
    Vector2 delta;          // since the last frame
    Vector2 pressPosition;  // where the press began
    Vector2 scrollDelta;    // wheel movement this frame
    int clickCount = 0;
    double clickTime = 0;   // unscaled time of the last click
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    Handle<SceneObject> pointerEnter;    // the object under the pointer that got the enter
    Handle<SceneObject> pointerPress;    // the object that took the press
    Handle<SceneObject> rawPointerPress; // the object under the pointer at the press
    Handle<SceneObject> pointerDrag;     // the object that takes the drag
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Handle<SceneObject>> hovered;  // objects the pointer is inside, innermost first
};

class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
// Told at the press, before any drag, so a scroll view can stop its glide.
class InitializePotentialDragHandler {
public:
    virtual ~InitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};
class DropHandler {
public:
    virtual ~DropHandler() = default;
    virtual void OnDrop(PointerEventData& data) = 0;
};
class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    virtual void OnScroll(PointerEventData& data) = 0;
};
class SelectHandler {
public:
    virtual ~SelectHandler() = default;
    virtual void OnSelect(BaseEventData& data) = 0;
};
class DeselectHandler {
public:
    virtual ~DeselectHandler() = default;
    virtual void OnDeselect(BaseEventData& data) = 0;
};
class UpdateSelectedHandler {
public:
    virtual ~UpdateSelectedHandler() = default;
    virtual void OnUpdateSelected(BaseEventData& data) = 0;
};

// The selected object's share of the keyboard: each key press and committed
// text of the frame in order (engine/input/input.h). True when it took the
// event; what nobody takes drives navigation (Tab) and submit (Return).
class KeyboardHandler {
public:
    virtual ~KeyboardHandler() = default;
    virtual bool OnKeyboardEvent(const KeyboardEvent& event) = 0;
};
// Return on the selected object when it did not take the key itself.
class SubmitHandler {
public:
    virtual ~SubmitHandler() = default;
    virtual void OnSubmit(BaseEventData& data) = 0;
};

// "Is this screen point valid for you": asked of the hit graphic's object
// and its parents before a hit counts (rect masks, shaped buttons, a guide
// mask's hole).
class HitTestFilter {
public:
    virtual ~HitTestFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint) const = 0;
};

}  // namespace ardel::engine
