#pragma once
// Switches a button's label and background children between a normal, a
// pressed and a disabled look. The children, looked up below the button's
// object (each may be missing): "Image_Normal", "Image_Disabled",
// "Text_Normal", "Text_Press", "Text_Disabled". Presses and releases come
// through the object's Kiv.UIEventListener (its onDown and onUp, which the
// first frame takes over); the button's interactable flag is read once a
// frame. States are the texts "Normal", "Pressed" and "Disabled".
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_text.h"

namespace ardel::ui {

class ButtonEffect : public engine::Component {
public:
    std::string label;

    // Sets the text of each label child that exists (looked up now when the
    // first frame has not done so yet).
    void SetLabel(const std::string& text);
    // The look follows on the next frame; works before the first frame too.
    void SetInteractable(bool enable);
    // Any other text hides the three labels and shows the normal image.
    void SetColor(const std::string& selectionState);
    bool isInteractable() const { return m_isInteractable; }
    bool initialized() const { return m_init; }

    void Start() override;
    void Update() override;

private:
    void FindTexts();
    void OnPress();
    void OnRelease();

    engine::Handle<engine::Text> m_normaltext, m_presstext, m_disabledtext;
    engine::Handle<engine::Button> m_button;
    engine::Handle<engine::Image> m_normalImage, m_disabledImage;
    bool m_isInteractable = true;
    bool m_init = false;
};

}  // namespace ardel::ui
