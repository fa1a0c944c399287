// Script bindings of the interactive widgets. A widget's event (onClick,
// onValueChanged) reads as an object with AddListener(fn), RemoveListener(fn),
// RemoveAllListeners() and Invoke(...); a listener is known by its function,
// so RemoveListener(fn) removes what AddListener(fn) added. The event object
// refers to its widget weakly: once the widget is destroyed, using it is an error.
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "bridge/ui_event_lua.h"
#include "bridge/ui_widgets_lua.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

namespace ardel::lua {

using namespace engine;

namespace {

// Turns a script's number into an enum value, or throws. count is the number of enumerators, not
// the highest one: transition passes 3, so 0, 1 and 2 are accepted and 3 throws "transition is
// 0..2". The other callers pass 2 for toggleTransition, 4 for direction and 3 for movementType.
// This works only for enums numbered from 0 without gaps, and a new enumerator needs its caller's
// count raised, or scripts cannot reach it.
template <class E>
E EnumArg(int v, int count, const char* what) {
    // Both ends are tested because the argument is signed. what is the property name as the script
    // knows it, so the message points at the assignment that failed.
    if (v < 0 || v >= count) throw std::invalid_argument(std::string(what) + " is 0.." + std::to_string(count - 1));
    // The cast itself checks nothing; it relies on the line above.
    return static_cast<E>(v);
}

// Replaces one of the four swap sprites and leaves the other three as they were. which is a
// pointer to member that picks the slot, so the four properties below share this one body. An
// empty sprite is stored like any other value and stands for nil.
void SetSprite(Selectable& s, std::shared_ptr<Sprite> SpriteState::*which, std::shared_ptr<Sprite> sprite) {
    // A local copy on purpose: changing it has no effect on the widget until it is handed back.
    SpriteState state = s.spriteState();
    // Moved in, as the parameter is not needed again.
    state.*which = std::move(sprite);
    // Hands back the whole state through the setter, so the widget learns of the change. Setting
    // two sprites from a script means two such calls, each starting from the state the one before
    // it left.
    s.SetSpriteState(state);
}

}  // namespace

// Binds the event objects, then ColorBlock, then the widgets. Selectable comes before Button,
// Toggle and Slider, which derive from it and inherit interactable, the colours and the swap
// sprites. ScrollView and ToggleGroup derive from Component directly and have none of these.
void RegisterUiWidgetBindings() {
    // One script class is bound per list of event arguments, here the empty one. Each needs a name
    // of its own, since the C++ types differ and a listener gets different arguments.
    BindUiEvent<>("UiEvent");
    // Events that carry a single bool.
    BindUiEvent<bool>("UiEventBool");
    // Events that carry a single float.
    BindUiEvent<float>("UiEventFloat");
    // Events that carry a Vector2, so a listener gets one vector and not two numbers.
    BindUiEvent<Vector2>("UiEventVector2");

    // Has a constructor, so a script can build a block, fill it in and assign it to a widget's
    // colors. make_shared gives the block shared ownership, unlike the small values such as
    // Vector3, which are made by value. The members are plain fields: writing one changes this
    // block and calls no widget. To be sure a widget takes up a change, assign the block to its
    // colors, which runs SetColors.
    Class<ColorBlock>("ColorBlock")
        .Constructor([] { return std::make_shared<ColorBlock>(); })
        .Field("normalColor", &ColorBlock::normalColor)
        .Field("highlightedColor", &ColorBlock::highlightedColor)
        .Field("pressedColor", &ColorBlock::pressedColor)
        .Field("selectedColor", &ColorBlock::selectedColor)
        .Field("disabledColor", &ColorBlock::disabledColor)
        .Field("colorMultiplier", &ColorBlock::colorMultiplier);

    // transition: 0 none, 1 colour tint, 2 sprite swap. currentSelectionState:
    // 0 normal, 1 highlighted, 2 pressed, 3 selected, 4 disabled.
    Class<Selectable>("Selectable")
        .Base<Component>()
        .Property("interactable", &Selectable::interactable, &Selectable::SetInteractable)
        .Method<&Selectable::IsInteractable>("IsInteractable")
        .Property("transition", [](const Selectable& s) { return static_cast<int>(s.transition()); },
                  [](Selectable& s, int v) { s.SetTransition(EnumArg<Selectable::Transition>(v, 3, "transition")); })
        .Property("targetGraphic", &Selectable::targetGraphic, &Selectable::SetTargetGraphic)
        .Property("colors", &Selectable::colors, &Selectable::SetColors)
        .Property("currentSelectionState", [](const Selectable& s) { return static_cast<int>(s.currentSelectionState()); })
        .Property("isPointerDown", &Selectable::isPointerDown)
        .Property("isPointerInside", &Selectable::isPointerInside)
        .Property("hasSelection", &Selectable::hasSelection)
        // The sprite swap's sprites; nil shows the target's own sprite in that state.
        .Property("highlightedSprite", [](const Selectable& s) { return s.spriteState().highlightedSprite; },
                  [](Selectable& s, std::shared_ptr<Sprite> v) { SetSprite(s, &SpriteState::highlightedSprite, std::move(v)); })
        .Property("pressedSprite", [](const Selectable& s) { return s.spriteState().pressedSprite; },
                  [](Selectable& s, std::shared_ptr<Sprite> v) { SetSprite(s, &SpriteState::pressedSprite, std::move(v)); })
        .Property("selectedSprite", [](const Selectable& s) { return s.spriteState().selectedSprite; },
                  [](Selectable& s, std::shared_ptr<Sprite> v) { SetSprite(s, &SpriteState::selectedSprite, std::move(v)); })
        .Property("disabledSprite", [](const Selectable& s) { return s.spriteState().disabledSprite; },
                  [](Selectable& s, std::shared_ptr<Sprite> v) { SetSprite(s, &SpriteState::disabledSprite, std::move(v)); });

    // Button adds only its event to what Selectable offers.
    Class<Button>("Button")
        .Base<Selectable>()
        .Property("onClick", [](Button& w) {
            // Which event is meant is fixed at compile time: the widget type, the member's type
            // and the pointer to the member are all template arguments, and only the widget is
            // passed at run time. decltype keeps the second argument in step when the member's
            // type changes.
            return EventOf<Button, decltype(Button::onClick), &Button::onClick>(w);
        });

    // toggleTransition: 0 none, 1 fade.
    Class<Toggle>("Toggle")
        .Base<Selectable>()
        .Property("isOn", &Toggle::isOn, &Toggle::SetIsOn)
        .Method<&Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify")
        .Params("on")
        .Property("toggleTransition", [](const Toggle& t) { return static_cast<int>(t.toggleTransition); },
                  [](Toggle& t, int v) { t.toggleTransition = EnumArg<Toggle::ToggleTransition>(v, 2, "toggleTransition"); })
        .Property("graphic", &Toggle::graphic, &Toggle::SetGraphic)
        .Property("group", &Toggle::group, &Toggle::SetGroup)
        .Property("onValueChanged", [](Toggle& w) {
            // The same EventOf pattern as onClick, with Toggle's member. Writing isOn goes through
            // SetIsOn; SetIsOnWithoutNotify is the separate way in for a script that must not set
            // off its own listeners, for instance when it loads saved settings.
            return EventOf<Toggle, decltype(Toggle::onValueChanged), &Toggle::onValueChanged>(w);
        });

    // NotifyToggleOn and SetAllTogglesOff are each bound twice. A pointer to member carries no
    // default arguments, so the direct binding always wants notify; the lambda beside it leaves
    // notify out and lets C++ fill in its default. Keep both forms when the signature changes, or
    // scripts using the short call stop working. allowSwitchOff is a bare field, so writing it
    // does no check of the toggles; EnsureValidState is there to be called separately.
    Class<ToggleGroup>("ToggleGroup")
        .Base<Component>()
        .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
        .Method("NotifyToggleOn", [](ToggleGroup& g, Toggle& t) { g.NotifyToggleOn(t); })
        .Params("t")
        .Method<&ToggleGroup::NotifyToggleOn>("NotifyToggleOn")
        .Params("t, notify")
        .Method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn")
        .Method<&ToggleGroup::ActiveToggles>("ActiveToggles")
        .Method<&ToggleGroup::GetFirstActiveToggle>("GetFirstActiveToggle")
        .Method("SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); })
        .Method<&ToggleGroup::SetAllTogglesOff>("SetAllTogglesOff")
        .Params("notify")
        .Method<&ToggleGroup::RegisterToggle>("RegisterToggle")
        .Params("t")
        .Method<&ToggleGroup::UnregisterToggle>("UnregisterToggle")
        .Params("t")
        .Method<&ToggleGroup::EnsureValidState>("EnsureValidState");

    // direction: 0 left to right, 1 right to left, 2 bottom to top, 3 top to bottom.
    Class<Slider>("Slider")
        .Base<Selectable>()
        .Property("minValue", &Slider::minValue, &Slider::SetMinValue)
        .Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue)
        .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers)
        .Property("value", &Slider::value, &Slider::SetValue)
        .Method<&Slider::SetValueWithoutNotify>("SetValueWithoutNotify")
        .Params("v")
        .Property("normalizedValue", &Slider::normalizedValue, &Slider::SetNormalizedValue)
        .Property("direction", [](const Slider& s) { return static_cast<int>(s.direction()); },
                  [](Slider& s, int v) { s.SetDirection(EnumArg<Slider::Direction>(v, 4, "direction")); })
        .Property("fillRect", &Slider::fillRect, &Slider::SetFillRect)
        .Property("handleRect", &Slider::handleRect, &Slider::SetHandleRect)
        .Property("onValueChanged", [](Slider& w) {
            // value, normalizedValue and direction are written through setters.
            // SetValueWithoutNotify is the counterpart of Toggle's quiet setter: a script that
            // updates a slider from inside its own listener can use it to avoid calling itself
            // again.
            return EventOf<Slider, decltype(Slider::onValueChanged), &Slider::onValueChanged>(w);
        });

    // movementType: 0 unrestricted, 1 elastic, 2 clamped.
    Class<ScrollView>("ScrollView")
        .Base<Component>()
        .Property("content", &ScrollView::content, &ScrollView::SetContent)
        .Property("viewport", &ScrollView::viewport, &ScrollView::SetViewport)
        .Field("horizontal", &ScrollView::horizontal)
        .Field("vertical", &ScrollView::vertical)
        .Property("movementType", [](const ScrollView& s) { return static_cast<int>(s.movementType); },
                  [](ScrollView& s, int v) { s.movementType = EnumArg<ScrollView::MovementType>(v, 3, "movementType"); })
        .Field("elasticity", &ScrollView::elasticity)
        .Field("inertia", &ScrollView::inertia)
        .Field("decelerationRate", &ScrollView::decelerationRate)
        .Field("scrollSensitivity", &ScrollView::scrollSensitivity)
        .Property("velocity", &ScrollView::velocity, &ScrollView::SetVelocity)
        .Property("dragging", &ScrollView::dragging)
        .Property("normalizedPosition", &ScrollView::normalizedPosition,
                  [](ScrollView& s, const Vector2& v) { s.SetNormalizedPosition(v); })
        .Property("horizontalNormalizedPosition", &ScrollView::horizontalNormalizedPosition,
                  &ScrollView::SetHorizontalNormalizedPosition)
        .Property("verticalNormalizedPosition", &ScrollView::verticalNormalizedPosition,
                  &ScrollView::SetVerticalNormalizedPosition)
        .Method<&ScrollView::StopMovement>("StopMovement")
        .Property("onValueChanged", [](ScrollView& w) {
            // Here too the event is picked by its member pointer. Unlike the slider's settings,
            // the scroll view's horizontal, vertical, movementType, elasticity and inertia are
            // written straight to public fields, so no engine code runs at the time of the write.
            // content, viewport, velocity and the normalized positions do go through setters.
            return EventOf<ScrollView, decltype(ScrollView::onValueChanged), &ScrollView::onValueChanged>(w);
        });
}

}  // namespace ardel::lua
