// Script bindings of the text input field. Its events read as the other
// widgets' do (field.onSubmit:AddListener(function(text) ... end)); the
// older listener methods by id stay for content written against them.
// Positions count code points, as the field does.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "bridge/input_field_lua.h"
#include "bridge/ui_event_lua.h"
#include "engine/ui/input_field.h"

namespace ardel::lua {

using namespace engine;

void RegisterInputFieldBindings() {
    BindUiEvent<std::string>("UiEventString");
    Enum<InputField::ContentType>("InputField.ContentType")
        .Value("Standard", InputField::ContentType::Standard)
        .Value("Autocorrected", InputField::ContentType::Autocorrected)
        .Value("IntegerNumber", InputField::ContentType::IntegerNumber)
        .Value("DecimalNumber", InputField::ContentType::DecimalNumber)
        .Value("Alphanumeric", InputField::ContentType::Alphanumeric)
        .Value("Name", InputField::ContentType::Name)
        .Value("EmailAddress", InputField::ContentType::EmailAddress)
        .Value("Password", InputField::ContentType::Password)
        .Value("Pin", InputField::ContentType::Pin);
    Enum<InputField::LineType>("InputField.LineType")
        .Value("SingleLine", InputField::LineType::SingleLine)
        .Value("MultiLineSubmit", InputField::LineType::MultiLineSubmit)
        .Value("MultiLineNewline", InputField::LineType::MultiLineNewline);

    Class<InputField>("InputField")
        .Base<Selectable>()
        .Property("text", [](const InputField& f) { return f.text(); }, [](InputField& f, const std::string& s) { f.SetText(s); })
        .Property("characterLimit", [](const InputField& f) { return f.characterLimit(); },
                  [](InputField& f, int n) { f.SetCharacterLimit(n); })
        .Property("contentType", [](const InputField& f) { return static_cast<int>(f.contentType()); },
                  [](InputField& f, int v) { f.SetContentType(static_cast<InputField::ContentType>(v)); })
        .Property("lineType", [](const InputField& f) { return static_cast<int>(f.lineType()); },
                  [](InputField& f, int v) { f.SetLineType(static_cast<InputField::LineType>(v)); })
        .Property("multiLine", [](const InputField& f) { return f.multiLine(); })
        .Property("readOnly", [](const InputField& f) { return f.readOnly(); }, [](InputField& f, bool on) { f.SetReadOnly(on); })
        .Property("caretBlinkRate", [](const InputField& f) { return f.caretBlinkRate(); },
                  [](InputField& f, float v) { f.SetCaretBlinkRate(v); })
        .Property("caretWidth", [](const InputField& f) { return f.caretWidth(); }, [](InputField& f, int v) { f.SetCaretWidth(v); })
        .Property("caretColor", [](const InputField& f) { return f.caretColor(); },
                  [](InputField& f, const Color& c) { f.SetCaretColor(c); })
        .Property("selectionColor", [](const InputField& f) { return f.selectionColor(); },
                  [](InputField& f, const Color& c) { f.SetSelectionColor(c); })
        .Property("textComponent", [](const InputField& f) { return f.textComponent(); },
                  [](InputField& f, Text* t) { f.SetTextComponent(t); })
        .Property("placeholder", [](const InputField& f) { return f.placeholder(); },
                  [](InputField& f, Graphic* g) { f.SetPlaceholder(g); })
        .Property("isFocused", [](const InputField& f) { return f.isFocused(); })
        .Property("caretPosition", [](const InputField& f) { return f.caretPosition(); },
                  [](InputField& f, int p) { f.SetCaretPosition(p); })
        .Property("selectionAnchorPosition", [](const InputField& f) { return f.selectionAnchorPosition(); },
                  [](InputField& f, int p) { f.SetSelectionAnchorPosition(p); })
        .Property("selectionFocusPosition", [](const InputField& f) { return f.selectionFocusPosition(); },
                  [](InputField& f, int p) { f.SetSelectionFocusPosition(p); })
        .Property("caretVisible", [](const InputField& f) { return f.caretVisible(); })
        .Method("ActivateInputField", [](InputField& f) { f.ActivateInputField(); })
        .Method("DeactivateInputField", [](InputField& f) { f.DeactivateInputField(); })
        .Method("SelectAll", [](InputField& f) { f.SelectAll(); })
        .Method("SetTextWithoutNotify", [](InputField& f, const std::string& s) { f.SetTextWithoutNotify(s); })
        .Method("Append", [](InputField& f, const std::string& s) { f.Append(s); })
        .Method("EndEdit", [](InputField& f) { f.EndEdit(); })
        .Method("ForceLabelUpdate", [](InputField& f) { f.ForceLabelUpdate(); })
        .Property("onValueChanged", [](InputField& w) {
            return EventOf<InputField, decltype(InputField::onValueChanged), &InputField::onValueChanged>(w);
        })
        .Property("onEndEdit", [](InputField& w) {
            return EventOf<InputField, decltype(InputField::onEndEdit), &InputField::onEndEdit>(w);
        })
        .Property("onSubmit", [](InputField& w) {
            return EventOf<InputField, decltype(InputField::onSubmit), &InputField::onSubmit>(w);
        })
        // Listeners get the text; the id removes them again.
        .Method("AddValueChangedListener", [](InputField& f, std::function<void(const std::string&)> fn) {
            return static_cast<double>(f.onValueChanged.AddListener(std::move(fn)));
        })
        .Method("RemoveValueChangedListener", [](InputField& f, double id) {
            f.onValueChanged.RemoveListener(static_cast<std::uint64_t>(id));
        })
        .Method("AddEndEditListener", [](InputField& f, std::function<void(const std::string&)> fn) {
            return static_cast<double>(f.onEndEdit.AddListener(std::move(fn)));
        })
        .Method("RemoveEndEditListener", [](InputField& f, double id) {
            f.onEndEdit.RemoveListener(static_cast<std::uint64_t>(id));
        });
}

}  // namespace ardel::lua
