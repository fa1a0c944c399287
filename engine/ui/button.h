#pragma once
// A button: onClick runs on a click of the left button while the button is
// interactable and live.
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace ardel::engine {

// Return on a selected button (Tab brings the selection) clicks it too.
class Button : public Selectable, public PointerClickHandler, public SubmitHandler {
public:
    UiEvent<> onClick;
    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit(BaseEventData& data) override;
};

}  // namespace ardel::engine
