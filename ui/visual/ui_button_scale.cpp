/*
 * Both pointer handlers compute their target from the stored rest scale, not the current one, so
 * repeated presses, even in mid-tween, do not shrink the object further.
 */
#include "ui/visual/ui_button_scale.h"

#include "engine/scene/component_registry.h"
#include "engine/scene/transform.h"
#include "engine/tween/shortcuts.h"

namespace ardel::ui {

void UIButtonScale::TakeRestScale() {
    m_scale = transform().localScale();
    m_scaleTaken = true;
}

void UIButtonScale::Start() {
    // An earlier press may already have started shrinking the object, and taking the scale again
    // would record that size as the rest scale.
    if (!m_scaleTaken) TakeRestScale();
}

// Earlier tweens are not stopped: the runner hands the scale to the newest one.
void UIButtonScale::OnPointerDown(engine::PointerEventData&) {
    if (!m_scaleTaken) TakeRestScale();
    // A rest scale of 2 with scaleRate 0.9 shrinks to 1.8.
    engine::tween::Scale(transform(), m_scale * scaleRate, kPressSeconds);
}

void UIButtonScale::OnPointerUp(engine::PointerEventData&) {
    if (!m_scaleTaken) TakeRestScale();
    engine::tween::Scale(transform(), m_scale, kReleaseSeconds);
}

void RegisterUiButtonScaleClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::ComponentRegistry::Instance().Register<UIButtonScale>("UIButtonScale").Field("scaleRate",
                                                                                        &UIButtonScale::scaleRate);
}

}  // namespace ardel::ui
