/*
 * Shows one of three looks by switching child objects on and off. Start looks up the children and
 * the button and hooks the press and release callbacks, which change the look directly. Update
 * compares the button's interactable flag with the last value it saw and changes the look only
 * when they differ. SetLabel and SetInteractable may run before Start, so they do their own
 * lookups until m_init is set.
 */
#include "ui/visual/button_effect.h"

#include <stdexcept>

#include "engine/scene/scene_object.h"
#include "ui/listeners/scene_node_ext.h"
#include "ui/listeners/ui_event_listener.h"

namespace ardel::ui {

namespace {
template <class T>
engine::Handle<T> Child(engine::SceneObject* go, const char* path) {
    return engine::Handle<T>(Kiv::SceneNodeExt::FindComp<T>(go, path));
}

// Switches the whole object holding the component, not just the component; a missing child is
// skipped.
template <class T>
void SetActive(const engine::Handle<T>& c, bool on) {
    if (T* comp = c.get()) comp->sceneObject()->SetActive(on);
}
}  // namespace

void ButtonEffect::FindTexts() {
    engine::SceneObject* go = sceneObject();
    m_normaltext = Child<engine::Text>(go, "Text_Normal");
    m_presstext = Child<engine::Text>(go, "Text_Press");
    m_disabledtext = Child<engine::Text>(go, "Text_Disabled");
}

void ButtonEffect::Start() {
    engine::SceneObject* go = sceneObject();
    m_button = engine::Handle<engine::Button>(go->GetComponent<engine::Button>());
    m_normalImage = Child<engine::Image>(go, "Image_Normal");
    m_disabledImage = Child<engine::Image>(go, "Image_Disabled");
    if (engine::Image* disabled = m_disabledImage.get()) disabled->SetRaycastTarget(false);
    FindTexts();
    m_init = true;
    SetColor("Normal");
    Kiv::UIEventListener* listener = Kiv::UIEventListener::Get(go);
    // The callbacks hold a handle and resolve it at each event, so they do nothing once it yields
    // no component.
    const engine::Handle<ButtonEffect> self(this);
    listener->onUp = [self](engine::SceneObject*) {
        if (ButtonEffect* e = self.get()) e->OnRelease();
    };
    listener->onDown = [self](engine::SceneObject*) {
        if (ButtonEffect* e = self.get()) e->OnPress();
    };
}

void ButtonEffect::SetLabel(const std::string& text) {
    label = text;
    if (!m_init) FindTexts();
    for (const auto* h : {&m_normaltext, &m_presstext, &m_disabledtext}) {
        if (engine::Text* t = h->get()) t->SetText(text);
    }
}

void ButtonEffect::SetInteractable(bool enable) {
    // Before the first frame the button is not looked up yet: a script that
    // switches the button off in its own Start must not be ignored.
    if (!m_init) m_button = engine::Handle<engine::Button>(sceneObject()->GetComponent<engine::Button>());
    if (engine::Button* b = m_button.get()) b->SetInteractable(enable);
}

void ButtonEffect::SetColor(const std::string& selectionState) {
    // For example, "Pressed" leaves Text_Press and Image_Normal on: there is no separate pressed
    // image.
    const bool normal = selectionState == "Normal", pressed = selectionState == "Pressed",
               disabled = selectionState == "Disabled";
    SetActive(m_normaltext, normal);
    SetActive(m_presstext, pressed);
    SetActive(m_disabledtext, disabled);
    SetActive(m_normalImage, !disabled);
    SetActive(m_disabledImage, disabled);
}

void ButtonEffect::OnPress() {
    // This is the value Update last saw, so a press between SetInteractable(false) and the next
    // Update still shows the pressed look.
    if (m_isInteractable) SetColor("Pressed");
}

void ButtonEffect::OnRelease() {
    if (m_isInteractable) SetColor("Normal");
}

void ButtonEffect::Update() {
    engine::Button* button = m_button.get();
    if (!button) {
        // Once, not every frame: the look cannot follow a button that is not there.
        SetEnabled(false);
        throw std::logic_error("ButtonEffect needs a Button on its object");
    }
    const bool on = button->interactable();
    // Acting only on a change keeps a pressed look from being overwritten each frame. The flag
    // starts true, so a button that is already off turns to "Disabled" in the first Update.
    if (on && !m_isInteractable) {
        m_isInteractable = true;
        SetColor("Normal");
    } else if (!on && m_isInteractable) {
        m_isInteractable = false;
        SetColor("Disabled");
    }
}

}  // namespace ardel::ui
