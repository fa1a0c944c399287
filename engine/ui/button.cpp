/*
 * Funnels pointer clicks and submit events into onClick, checking interactability at the moment
 * each one arrives.
 */
#include "engine/ui/button.h"

namespace ardel::engine {

void Button::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerEventData::InputButton::Left) return;
    if (!IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnSubmit(BaseEventData&) {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace ardel::engine
