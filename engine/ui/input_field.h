#pragma once
// A text input field: its text, the Text that shows it, a placeholder
// graphic shown while the text is empty, a limit in code points, and the
// events onValueChanged (every change of the text) and onEndEdit (the edit
// ends: the field loses the selection or EndEdit is called).
//
// The label refresh (ForceLabelUpdate) copies the text into the text
// component and shows the placeholder exactly when the text is empty. The
// scene fields "textComponent" and "placeholder" are paths below the field's
// object ("Text", "Area/Placeholder"), found when first needed.
#include <string>

#include "engine/scene/component.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/text_events.h"
#include "engine/ui/ui_text.h"

namespace ardel::engine {

class InputField : public Component, public DeselectHandler {
public:
    InputField();

    const std::string& text() const { return m_text; }
    // Cuts to the character limit; tells onValueChanged when the text changed.
    void SetText(const std::string& value);
    void SetTextWithoutNotify(const std::string& value);
    // 0 is no limit. A lower limit cuts the current text (without notifying).
    int characterLimit() const { return m_characterLimit; }
    void SetCharacterLimit(int limit);

    Text* textComponent() const;
    void SetTextComponent(Text* text);
    Graphic* placeholder() const;
    void SetPlaceholder(Graphic* graphic);
    const std::string& textComponentPath() const { return m_textPath; }
    void SetTextComponentPath(std::string path);
    const std::string& placeholderPath() const { return m_placeholderPath; }
    void SetPlaceholderPath(std::string path);

    // Appends typed text (cut to the limit) and tells onValueChanged.
    void Append(const std::string& typed);
    // Ends the edit: tells onEndEdit with the text.
    void EndEdit();
    // Refreshes the label now.
    void ForceLabelUpdate();

    TextEvent onValueChanged;
    TextEvent onEndEdit;

    void OnEnable() override;
    void OnDeselect(BaseEventData& data) override;

private:
    bool Assign(const std::string& value);  // true when the text changed
    std::string m_text;
    int m_characterLimit = 0;
    mutable Handle<Text> m_textComponent;
    mutable Handle<Graphic> m_placeholder;
    std::string m_textPath, m_placeholderPath;
};

// The first `limit` code points of a UTF-8 text (the whole text when limit <= 0).
std::string CutToCodePoints(const std::string& text, int limit);

}  // namespace ardel::engine
