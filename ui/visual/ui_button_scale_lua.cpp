// Script binding of UIButtonScale:
//   local s = obj:AddComponent("UIButtonScale")
//   s.scaleRate = 0.8
//   s:OnPointerDown()   -- as a press would (the pointer data is not read)
#include "bridge/binding.h"
#include "engine/ui/pointer_event.h"
#include "ui/visual/ui_button_scale.h"

namespace ardel::ui {

void RegisterUiButtonScaleBindings() {
    using engine::PointerEventData;
    lua::Class<UIButtonScale>("UIButtonScale")
        .Base<engine::Component>()
        .Field("m_scale", &UIButtonScale::m_scale)
        .Field("scaleRate", &UIButtonScale::scaleRate)
        .Method("OnPointerDown", [](UIButtonScale& s) {
            PointerEventData data;
            s.OnPointerDown(data);
        })
        .Method<&UIButtonScale::OnPointerDown>("OnPointerDown")
        .Params("eventData")
        .Method("OnPointerUp", [](UIButtonScale& s) {
            PointerEventData data;
            s.OnPointerUp(data);
        })
        .Method<&UIButtonScale::OnPointerUp>("OnPointerUp")
        .Params("eventData");
}

}  // namespace ardel::ui
