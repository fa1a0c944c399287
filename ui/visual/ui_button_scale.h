#pragma once
// UIButtonScale: shrinks its object a little while it is pressed and brings
// it back on release, each with a short scale tween (engine/tween/). The
// rest scale is the object's local scale at its first frame.
#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/pointer_event.h"

namespace ardel::ui {

class UIButtonScale : public engine::Component, public engine::PointerDownHandler, public engine::PointerUpHandler {
public:
    static constexpr float kPressSeconds = 0.06f;
    static constexpr float kReleaseSeconds = 0.02f;

    engine::Vector3 m_scale;
    float scaleRate = 0.9f;

    void Start() override;
    // The pointer data is not read.
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;

private:
    // A press can arrive in the frame the component was made, before its
    // Start: the rest scale is taken then.
    void TakeRestScale();
    bool m_scaleTaken = false;
};

// Registers "UIButtonScale" (field scaleRate) with the component registry.
void RegisterUiButtonScaleClasses();

}  // namespace ardel::ui
