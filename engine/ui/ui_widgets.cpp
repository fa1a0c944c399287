/*
 * Tells the component registry how the fields of the interactive widgets are read and written by
 * name, and converts their colour blocks and enumerations to and from JSON. Enumerations pass a
 * range check before they are cast, so a bad number or name throws instead of reaching a widget.
 * Links to other objects travel as paths through the reference objects or path setters. Where a
 * widget has a quiet setter for its value, that one is used, so filling in fields does not look
 * like user input.
 */
#include "engine/ui/ui_widgets.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/base/math_json.h"
#include "engine/scene/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

namespace ardel::engine {

// Keys that are absent leave c as it was. Through get<ColorBlock>() that means the defaults of a
// new block, not the widget's present colours, so an object holding only "pressedColor" resets the
// rest. Unknown keys throw, which catches misspellings. The JSON library finds this function and
// to_json by argument-dependent lookup, so they must stay in the namespace of ColorBlock and
// outside the unnamed ones.
void from_json(const nlohmann::json& j, ColorBlock& c) {
    if (!j.is_object()) throw std::invalid_argument("colors must be an object");
    for (const auto& [key, value] : j.items()) {
        if (key == "normalColor") {
            c.normalColor = value.get<Color>();
        } else if (key == "highlightedColor") {
            c.highlightedColor = value.get<Color>();
        } else if (key == "pressedColor") {
            c.pressedColor = value.get<Color>();
        } else if (key == "selectedColor") {
            c.selectedColor = value.get<Color>();
        } else if (key == "disabledColor") {
            c.disabledColor = value.get<Color>();
        } else if (key == "colorMultiplier") {
            c.colorMultiplier = ComponentRegistry::FieldValue<float>(value);
        } else {
            throw std::invalid_argument("unknown colour \"" + key + "\"");
        }
    }
}

// Writes all six keys that from_json accepts, so the result can be read back. A new member needs
// an entry in both functions, or reading will refuse what writing produced.
void to_json(nlohmann::json& j, const ColorBlock& c) {
    j = nlohmann::json{{"normalColor", c.normalColor},     {"highlightedColor", c.highlightedColor},
                       {"pressedColor", c.pressedColor},   {"selectedColor", c.selectedColor},
                       {"disabledColor", c.disabledColor}, {"colorMultiplier", c.colorMultiplier}};
}

namespace {
// An enumeration field written as its number; out-of-range numbers are refused.
template <class E>
E EnumValue(int v, int count, const char* what) {
    // count is one past the highest value: with 3 for "transition", 0 to 2 pass and 3 throws
    // "transition is 0..2". The callers pass count by hand, so an enumerator added to the end also
    // needs a higher count there.
    if (v < 0 || v >= count) throw std::out_of_range(std::string(what) + " is 0.." + std::to_string(count - 1));
    return static_cast<E>(v);
}
}  // namespace

namespace {
// The position is the number cast to InputField::ContentType, so "Password" is 7. Keep the order
// of the enumeration, and put new names where their enumerators stand.
constexpr const char* kContentTypes[] = {"Standard", "Autocorrected", "IntegerNumber", "DecimalNumber", "Alphanumeric",
                                         "Name", "EmailAddress", "Password", "Pin"};
// Positions are cast to InputField::LineType in the same way: "MultiLineNewline" is 2.
constexpr const char* kLineTypes[] = {"SingleLine", "MultiLineSubmit", "MultiLineNewline"};

// A name or its number.
template <std::size_t N>
int NamedValue(const nlohmann::json& v, const char* const (&names)[N], const char* what) {
    // Names must match exactly, including case. N comes from the array itself, so adding a name
    // also widens the range of accepted numbers.
    if (v.is_string()) {
        for (std::size_t i = 0; i < N; ++i) {
            if (v.get<std::string>() == names[i]) return static_cast<int>(i);
        }
        std::string all;
        // The separator goes before each name but the first, giving "SingleLine, MultiLineSubmit,
        // MultiLineNewline" for line types.
        for (std::size_t i = 0; i < N; ++i) all += (i ? ", " : "") + std::string(names[i]);
        throw std::out_of_range(std::string(what) + " '" + v.get<std::string>() + "' is not one of " + all);
    }
    // With E as int this is a plain range check: for the nine content types, 8 passes and 9
    // throws.
    return EnumValue<int>(ComponentRegistry::FieldValue<int>(v), static_cast<int>(N), what);
}
InputField::ContentType ContentTypeFromJson(const nlohmann::json& v) {
    return static_cast<InputField::ContentType>(NamedValue(v, kContentTypes, "contentType"));
}
InputField::LineType LineTypeFromJson(const nlohmann::json& v) {
    return static_cast<InputField::LineType>(NamedValue(v, kLineTypes, "lineType"));
}
}  // namespace

void RegisterUiWidgetClasses() {
    auto& registry = ComponentRegistry::Instance();
    // These fields are shared by the widgets below that name Selectable as their base, so a change
    // here reaches all of them. The targetGraphic setter stores a path only; it does not look the
    // graphic up.
    registry.Register<Selectable>("Selectable")
        .Property<bool>("interactable", [](const Selectable& s) { return s.interactable(); },
                        [](Selectable& s, bool on) { s.SetInteractable(on); })
        .Property<int>("transition", [](const Selectable& s) { return static_cast<int>(s.transition()); },
                       [](Selectable& s, int v) {
                           s.SetTransition(EnumValue<Selectable::Transition>(v, 3, "transition"));
                       })
        .Property<std::string>("targetGraphic", [](const Selectable& s) { return s.targetGraphicRef().path(); },
                               [](Selectable& s, std::string p) { s.targetGraphicRef().SetPath(std::move(p)); })
        .Property<ColorBlock>("colors", [](const Selectable& s) { return s.colors(); },
                              [](Selectable& s, ColorBlock c) { s.SetColors(c); });
    registry.Register<Button>("Button").Base<Selectable>();
    // isOn is set without notifying, so loading a toggle that is on does not run onValueChanged
    // listeners. The graphic and group paths go straight into their references, not through
    // SetGraphic or SetGroup; graphic() and group() look the objects up when asked.
    registry.Register<Toggle>("Toggle")
        .Base<Selectable>()
        .Property<bool>("isOn", [](const Toggle& t) { return t.isOn(); }, [](Toggle& t, bool on) { t.SetIsOnWithoutNotify(on); })
        .Property<int>("toggleTransition", [](const Toggle& t) { return static_cast<int>(t.toggleTransition); },
                       [](Toggle& t, int v) {
                           t.toggleTransition = EnumValue<Toggle::ToggleTransition>(v, 2, "toggleTransition");
                       })
        .Property<std::string>("graphic", [](const Toggle& t) { return t.graphicRef().path(); },
                               [](Toggle& t, std::string p) { t.graphicRef().SetPath(std::move(p)); })
        .Property<std::string>("group", [](const Toggle& t) { return t.groupRef().path(); },
                               [](Toggle& t, std::string p) { t.groupRef().SetPath(std::move(p)); });
    // Reading "text" gives what is shown, so for a password the value read must not be written
    // back as the text. Writing it raises no change event. contentType and lineType are json so
    // that they take a name or a number, but they read back as numbers: "Password" comes back as
    // 7.
    registry.Register<InputField>("InputField")
        .Base<Selectable>()
        // The tree dump reads it: a password shows as asterisks there.
        .Property<std::string>("text", [](const InputField& f) { return f.shownText(); },
                               [](InputField& f, const std::string& s) { f.SetTextWithoutNotify(s); })
        .Property<int>("characterLimit", [](const InputField& f) { return f.characterLimit(); },
                       [](InputField& f, int n) { f.SetCharacterLimit(n); })
        .Property<std::string>("textComponent", [](const InputField& f) { return f.textComponentPath(); },
                               [](InputField& f, std::string p) { f.SetTextComponentPath(std::move(p)); })
        .Property<std::string>("placeholder", [](const InputField& f) { return f.placeholderPath(); },
                               [](InputField& f, std::string p) { f.SetPlaceholderPath(std::move(p)); })
        .Property<nlohmann::json>("contentType", [](const InputField& f) { return static_cast<int>(f.contentType()); },
                                  [](InputField& f, const nlohmann::json& v) { f.SetContentType(ContentTypeFromJson(v)); })
        .Property<nlohmann::json>("lineType", [](const InputField& f) { return static_cast<int>(f.lineType()); },
                                  [](InputField& f, const nlohmann::json& v) { f.SetLineType(LineTypeFromJson(v)); })
        .Property<bool>("readOnly", [](const InputField& f) { return f.readOnly(); },
                        [](InputField& f, bool on) { f.SetReadOnly(on); })
        .Property<float>("caretBlinkRate", [](const InputField& f) { return f.caretBlinkRate(); },
                         [](InputField& f, float v) { f.SetCaretBlinkRate(v); })
        .Property<int>("caretWidth", [](const InputField& f) { return f.caretWidth(); },
                       [](InputField& f, int v) { f.SetCaretWidth(v); })
        .Property<Color>("caretColor", [](const InputField& f) { return f.caretColor(); },
                         [](InputField& f, Color c) { f.SetCaretColor(c); })
        .Property<Color>("selectionColor", [](const InputField& f) { return f.selectionColor(); },
                         [](InputField& f, Color c) { f.SetSelectionColor(c); });
    registry.Register<InputFieldCaret>("InputFieldCaret").Base<Graphic>();
    // The flag is written straight into the member and nothing is checked at that moment; the
    // group applies its rule in EnsureValidState, which Start and OnEnable call.
    registry.Register<ToggleGroup>("ToggleGroup").Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
    // If value 50 came before maxValue 100, a setter that limits to the range would cut it to the
    // old maximum, which is why value goes in raw. direction takes 0 to 3.
    registry.Register<Slider>("Slider")
        .Base<Selectable>()
        .Property<float>("minValue", [](const Slider& s) { return s.minValue(); },
                         [](Slider& s, float v) { s.SetMinValue(v); })
        .Property<float>("maxValue", [](const Slider& s) { return s.maxValue(); },
                         [](Slider& s, float v) { s.SetMaxValue(v); })
        .Property<bool>("wholeNumbers", [](const Slider& s) { return s.wholeNumbers(); },
                        [](Slider& s, bool on) { s.SetWholeNumbers(on); })
        // Kept as written until the range is complete: fields arrive in any order.
        .Property<float>("value", [](const Slider& s) { return s.value(); }, [](Slider& s, float v) { s.SetRawValue(v); })
        .Property<int>("direction", [](const Slider& s) { return static_cast<int>(s.direction()); },
                       [](Slider& s, int v) { s.SetDirection(EnumValue<Slider::Direction>(v, 4, "direction")); })
        .Property<std::string>("fillRect", [](const Slider& s) { return s.fillRectRef().path(); },
                               [](Slider& s, std::string p) { s.fillRectRef().SetPath(std::move(p)); })
        .Property<std::string>("handleRect", [](const Slider& s) { return s.handleRectRef().path(); },
                               [](Slider& s, std::string p) { s.handleRectRef().SetPath(std::move(p)); });
    // ScrollView names no Selectable base here, so it has no "interactable" or "colors" field. The
    // members given by Field are written directly, with no setter to react to the change;
    // movementType is a public member too, but goes through a property so that its number is
    // checked.
    registry.Register<ScrollView>("ScrollView")
        .Property<std::string>("content", [](const ScrollView& s) { return s.contentRef().path(); },
                               [](ScrollView& s, std::string p) { s.contentRef().SetPath(std::move(p)); })
        .Property<std::string>("viewport", [](const ScrollView& s) { return s.viewportRef().path(); },
                               [](ScrollView& s, std::string p) { s.viewportRef().SetPath(std::move(p)); })
        .Field("horizontal", &ScrollView::horizontal)
        .Field("vertical", &ScrollView::vertical)
        .Property<int>("movementType", [](const ScrollView& s) { return static_cast<int>(s.movementType); },
                       [](ScrollView& s, int v) {
                           // Accepts 0 to 2; the member keeps its old value when the check throws.
                           s.movementType = EnumValue<ScrollView::MovementType>(v, 3, "movementType");
                       })
        .Field("elasticity", &ScrollView::elasticity)
        .Field("inertia", &ScrollView::inertia)
        .Field("decelerationRate", &ScrollView::decelerationRate)
        .Field("scrollSensitivity", &ScrollView::scrollSensitivity);
}

}  // namespace ardel::engine
