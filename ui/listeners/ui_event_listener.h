/*
 * Declares a component that implements the UI handler interfaces and keeps one std::function field
 * per event, plus three alternatives for a click. The Get functions are the way in: they return
 * the object's listener, optionally storing an index or name that the matching click callback
 * receives later. Callers then assign the fields, and an empty field means the event is ignored.
 * The sound settings are static and so shared by all listeners.
 */
#pragma once
// Kiv.UIEventListener: hands the pointer, selection and drag events of its
// object to single-valued script callbacks (assigning one replaces the
// previous), and plays a click sound before a click is handled.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/pointer_event.h"

namespace ardel::Kiv {

class UIEventListener : public engine::Component,
                        public engine::PointerClickHandler,
                        public engine::PointerDownHandler,
                        public engine::PointerUpHandler,
                        public engine::PointerEnterHandler,
                        public engine::PointerExitHandler,
                        public engine::SelectHandler,
                        public engine::UpdateSelectedHandler,
                        public engine::BeginDragHandler,
                        public engine::DragHandler,
                        public engine::EndDragHandler {
public:
    using VoidDelegate = std::function<void(engine::SceneObject* go)>;
    using IntDelegate = std::function<void(engine::SceneObject* go, std::int32_t index)>;
    using StringDelegate = std::function<void(engine::SceneObject* go, const std::string& index)>;
    using PointerEvent_Delegate = std::function<void(engine::SceneObject* go, engine::PointerEventData& eventData)>;
    using String_Delegate = std::function<std::string()>;

    // The three click callbacks exclude each other: the first one set, in this order, is the only
    // one to run.
    VoidDelegate onClick;
    IntDelegate onIntClick;
    StringDelegate onStringClick;
    VoidDelegate onDown;
    VoidDelegate onEnter;
    VoidDelegate onExit;
    VoidDelegate onUp;
    VoidDelegate onSelect;
    // Called for OnUpdateSelected, not when the selection changes; that is onSelect.
    VoidDelegate onUpdateSelect;
    // The drag callbacks also receive the event record; the others get only the object.
    PointerEvent_Delegate onBeginDrag;
    PointerEvent_Delegate onDrag;
    PointerEvent_Delegate onEndDrag;
    // Returns the sound name for this listener's clicks. It replaces clickSound for one click at a
    // time, and only when the name is not empty.
    String_Delegate onClickSound;
    // Passed to onIntClick; it keeps its value until the next Get with an index.
    std::int32_t m_index = 0;
    // Passed to onStringClick, and independent of m_index: setting one leaves the other alone.
    std::string m_name;

    // Played for a click when onClickSound gives no name; empty plays nothing.
    static std::string clickSound;
    // Converted to float when a click sound is played.
    static std::int32_t soundVolume;

    // The listener on `go`, added when it has none.
    static UIEventListener* Get(engine::SceneObject* go);
    // Stores the index even when the listener already existed.
    static UIEventListener* Get(engine::SceneObject* go, std::int32_t index);
    static UIEventListener* Get(engine::SceneObject* go, const std::string& name);

    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnPointerEnter(engine::PointerEventData& eventData) override;
    void OnPointerExit(engine::PointerEventData& eventData) override;
    void OnSelect(engine::BaseEventData& eventData) override;
    void OnUpdateSelected(engine::BaseEventData& eventData) override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

private:
    // Runs the chosen click handler without any sound; OnPointerClick has dealt with that first.
    void SendPointerClick();
    // Both overloads do nothing for an empty handler.
    void Call(const VoidDelegate& handler);
    void Call(const PointerEvent_Delegate& handler, engine::PointerEventData& eventData);
};

}  // namespace ardel::Kiv
