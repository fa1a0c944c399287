#pragma once
// Kiv.UIDrap: hands the three drag phases of its object to script callbacks,
// each with the event record and the object's rect as it was at creation.
#include <functional>
#include <string>

#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/pointer_event.h"

namespace ardel::Kiv {

class UIDrap : public engine::Component,
               public engine::BeginDragHandler,
               public engine::DragHandler,
               public engine::EndDragHandler {
public:
    using DragCallback = std::function<void(engine::PointerEventData& eventData, const engine::Rect& rect)>;

    engine::Rect dragRect;
    DragCallback m_beginDragCall;
    DragCallback m_dragCall;
    DragCallback m_endDragCall;

    void Awake() override;

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    // Each stores its callback (an empty one clears it). `textForm` is how
    // the caller prints the callback (a script's tostring); empty means
    // "null" for an empty callback and "callback" otherwise.
    void BeginDragCall(DragCallback callback, const std::string& textForm = {});
    void DragCall(DragCallback callback);
    void EndDragCall(DragCallback callback);
};

}  // namespace ardel::Kiv
