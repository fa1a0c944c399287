#include "engine/ui/input_field.h"

#include <stdexcept>

#include "engine/base/utf8.h"
#include "engine/scene/scene_object.h"

namespace ardel::engine {

std::string CutToCodePoints(const std::string& text, int limit) {
    if (limit <= 0) return text;
    return text.substr(0, utf8::OffsetOfCodePoint(text, static_cast<std::size_t>(limit)));
}

InputField::InputField() { SetUpdateMask(0); }

bool InputField::Assign(const std::string& value) {
    std::string cut = CutToCodePoints(value, m_characterLimit);
    if (cut == m_text) return false;
    m_text = std::move(cut);
    ForceLabelUpdate();
    return true;
}

void InputField::SetText(const std::string& value) {
    if (Assign(value)) onValueChanged.Invoke(m_text);
}

void InputField::SetTextWithoutNotify(const std::string& value) { Assign(value); }

void InputField::SetCharacterLimit(int limit) {
    if (limit < 0) throw std::invalid_argument("characterLimit must not be negative");
    m_characterLimit = limit;
    Assign(m_text);
}

void InputField::Append(const std::string& typed) { SetText(m_text + typed); }

void InputField::EndEdit() { onEndEdit.Invoke(m_text); }

Text* InputField::textComponent() const {
    if (!m_textComponent && !m_textPath.empty() && sceneObject()) {
        if (SceneObject* at = sceneObject()->Find(m_textPath)) m_textComponent = at->GetComponent<Text>();
    }
    return m_textComponent.get();
}

void InputField::SetTextComponent(Text* text) {
    m_textComponent = text;
    m_textPath.clear();
    ForceLabelUpdate();
}

Graphic* InputField::placeholder() const {
    if (!m_placeholder && !m_placeholderPath.empty() && sceneObject()) {
        if (SceneObject* at = sceneObject()->Find(m_placeholderPath)) m_placeholder = at->GetComponent<Graphic>();
    }
    return m_placeholder.get();
}

void InputField::SetPlaceholder(Graphic* graphic) {
    m_placeholder = graphic;
    m_placeholderPath.clear();
    ForceLabelUpdate();
}

void InputField::SetTextComponentPath(std::string path) {
    m_textPath = std::move(path);
    m_textComponent = nullptr;
}

void InputField::SetPlaceholderPath(std::string path) {
    m_placeholderPath = std::move(path);
    m_placeholder = nullptr;
}

void InputField::ForceLabelUpdate() {
    if (Text* label = textComponent()) label->SetText(m_text);
    if (Graphic* ph = placeholder()) ph->SetEnabled(m_text.empty());
}

void InputField::OnEnable() { ForceLabelUpdate(); }

void InputField::OnDeselect(BaseEventData&) { EndEdit(); }

}  // namespace ardel::engine
