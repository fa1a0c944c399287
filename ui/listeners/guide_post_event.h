#pragma once
// GuidePostEvent: an object that takes click, press, release, enter and exit
// and passes each on to every other object under the pointer, so a guide's
// overlay does not stop the screen below it from working.
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/pointer_event.h"

namespace ardel::ui {

class GuidePostEvent : public engine::Component,
                       public engine::PointerClickHandler,
                       public engine::PointerDownHandler,
                       public engine::PointerUpHandler,
                       public engine::PointerEnterHandler,
                       public engine::PointerExitHandler {
public:
    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnPointerEnter(engine::PointerEventData& eventData) override;
    void OnPointerExit(engine::PointerEventData& eventData) override;

private:
    template <class H>
    void PassOn(const char* name, engine::PointerEventData& eventData, void (H::*fn)(engine::PointerEventData&));
};

}  // namespace ardel::ui
