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

// Describes the text input field to the binding layer in one pass: first the string event type,
// then the two enumerations, then the class with its properties, methods and events. State stays
// in the InputField; the entries call its own getters and setters, with small lambdas where a type
// has to change on the way. Scripts reach the events by two routes that end at the same event
// members: the event properties, and the Add/Remove methods, which trade in numeric ids. Both may
// therefore be used on one field at the same time.
void RegisterInputFieldBindings() {
    BindUiEvent<std::string>("UiEventString");
    // The names on the left are what scripts see and the enumerators on the right are what native
    // code uses, so renaming an enumerator leaves scripts alone while changing a string here
    // breaks them.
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

    // contentType and lineType cross as plain ints in both directions, so a script reads back a
    // number and not a name. Entries given a getter alone, such as multiLine, isFocused and
    // caretVisible, offer scripts no setter.
    Class<InputField>("InputField")
        .Base<Selectable>()
        .Property("text", &InputField::text, &InputField::SetText)
        .Property("characterLimit", &InputField::characterLimit, &InputField::SetCharacterLimit)
        .Property("contentType", [](const InputField& f) { return static_cast<int>(f.contentType()); },
                  [](InputField& f, int v) { f.SetContentType(static_cast<InputField::ContentType>(v)); })
        .Property("lineType", [](const InputField& f) { return static_cast<int>(f.lineType()); },
                  [](InputField& f, int v) { f.SetLineType(static_cast<InputField::LineType>(v)); })
        .Property("multiLine", &InputField::multiLine)
        .Property("readOnly", &InputField::readOnly, &InputField::SetReadOnly)
        .Property("caretBlinkRate", &InputField::caretBlinkRate, &InputField::SetCaretBlinkRate)
        .Property("caretWidth", &InputField::caretWidth, &InputField::SetCaretWidth)
        .Property("caretColor", &InputField::caretColor, &InputField::SetCaretColor)
        .Property("selectionColor", &InputField::selectionColor, &InputField::SetSelectionColor)
        .Property("textComponent", &InputField::textComponent, &InputField::SetTextComponent)
        .Property("placeholder", &InputField::placeholder, &InputField::SetPlaceholder)
        .Property("isFocused", &InputField::isFocused)
        .Property("caretPosition", &InputField::caretPosition, &InputField::SetCaretPosition)
        .Property("selectionAnchorPosition", &InputField::selectionAnchorPosition,
                  &InputField::SetSelectionAnchorPosition)
        .Property("selectionFocusPosition", &InputField::selectionFocusPosition, &InputField::SetSelectionFocusPosition)
        .Property("caretVisible", &InputField::caretVisible)
        .Method<&InputField::ActivateInputField>("ActivateInputField")
        .Method<&InputField::DeactivateInputField>("DeactivateInputField")
        .Method<&InputField::SelectAll>("SelectAll")
        .Method<&InputField::SetTextWithoutNotify>("SetTextWithoutNotify")
        .Params("value")
        .Method<&InputField::Append>("Append")
        .Params("typed")
        .Method<&InputField::EndEdit>("EndEdit")
        .Method<&InputField::ForceLabelUpdate>("ForceLabelUpdate")
        .Property("onValueChanged", [](InputField& w) {
            // The member pointer is a template argument, so each event property gets its own
            // instantiation even where two events have the same type. With no setter beside it, a
            // script works on the event it gets and cannot replace it.
            return EventOf<InputField, decltype(InputField::onValueChanged), &InputField::onValueChanged>(w);
        })
        .Property("onEndEdit", [](InputField& w) {
            return EventOf<InputField, decltype(InputField::onEndEdit), &InputField::onEndEdit>(w);
        })
        .Property("onSubmit", [](InputField& w) {
            // Submit is reached through this property only; the methods by id below cover value
            // changes and the end of editing.
            return EventOf<InputField, decltype(InputField::onSubmit), &InputField::onSubmit>(w);
        })
        // Listeners get the text; the id removes them again.
        .Method("AddValueChangedListener", [](InputField& f, std::function<void(const std::string&)> fn) {
            // The id leaves as a double, the number type of Lua here, which holds integers exactly
            // up to 2^53. An id of 7 goes out as 7.0 and comes back as 7.
            return static_cast<double>(f.onValueChanged.AddListener(std::move(fn)));
        })
        .Params("listener")
        .Method("RemoveValueChangedListener", [](InputField& f, double id) {
            // Undoes the cast made when the listener was added, so the script has to pass back the
            // very number it was given.
            f.onValueChanged.RemoveListener(static_cast<std::uint64_t>(id));
        })
        .Params("id")
        .Method("AddEndEditListener", [](InputField& f, std::function<void(const std::string&)> fn) {
            // Ids belong to the event that issued them: one from here goes to
            // RemoveEndEditListener, not to the value-changed remover.
            return static_cast<double>(f.onEndEdit.AddListener(std::move(fn)));
        })
        .Params("listener")
        .Method("RemoveEndEditListener", [](InputField& f, double id) {
            f.onEndEdit.RemoveListener(static_cast<std::uint64_t>(id));
        })
        .Params("id");
}

}  // namespace ardel::lua
