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

template <class E>
E EnumArg(int v, int count, const char* what) {
    if (v < 0 || v >= count) throw std::invalid_argument(std::string(what) + " is 0.." + std::to_string(count - 1));
    return static_cast<E>(v);
}

void SetSprite(Selectable& s, std::shared_ptr<Sprite> SpriteState::*which, std::shared_ptr<Sprite> sprite) {
    SpriteState state = s.spriteState();
    state.*which = std::move(sprite);
    s.SetSpriteState(state);
}

}  // namespace

void RegisterUiWidgetBindings() {
    BindUiEvent<>("UiEvent");
    BindUiEvent<bool>("UiEventBool");
    BindUiEvent<float>("UiEventFloat");
    BindUiEvent<Vector2>("UiEventVector2");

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
        .Property("interactable", [](const Selectable& s) { return s.interactable(); },
                  [](Selectable& s, bool on) { s.SetInteractable(on); })
        .Method("IsInteractable", [](const Selectable& s) { return s.IsInteractable(); })
        .Property("transition", [](const Selectable& s) { return static_cast<int>(s.transition()); },
                  [](Selectable& s, int v) { s.SetTransition(EnumArg<Selectable::Transition>(v, 3, "transition")); })
        .Property("targetGraphic", [](const Selectable& s) { return s.targetGraphic(); },
                  [](Selectable& s, Graphic* g) { s.SetTargetGraphic(g); })
        .Property("colors", [](const Selectable& s) { return s.colors(); },
                  [](Selectable& s, const ColorBlock& c) { s.SetColors(c); })
        .Property("currentSelectionState", [](const Selectable& s) { return static_cast<int>(s.currentSelectionState()); })
        .Property("isPointerDown", [](const Selectable& s) { return s.isPointerDown(); })
        .Property("isPointerInside", [](const Selectable& s) { return s.isPointerInside(); })
        .Property("hasSelection", [](const Selectable& s) { return s.hasSelection(); })
        // The sprite swap's sprites; nil shows the target's own sprite in that state.
        .Property("highlightedSprite", [](const Selectable& s) { return s.spriteState().highlightedSprite; },
                  [](Selectable& s, std::shared_ptr<Sprite> v) { SetSprite(s, &SpriteState::highlightedSprite, std::move(v)); })
        .Property("pressedSprite", [](const Selectable& s) { return s.spriteState().pressedSprite; },
                  [](Selectable& s, std::shared_ptr<Sprite> v) { SetSprite(s, &SpriteState::pressedSprite, std::move(v)); })
        .Property("selectedSprite", [](const Selectable& s) { return s.spriteState().selectedSprite; },
                  [](Selectable& s, std::shared_ptr<Sprite> v) { SetSprite(s, &SpriteState::selectedSprite, std::move(v)); })
        .Property("disabledSprite", [](const Selectable& s) { return s.spriteState().disabledSprite; },
                  [](Selectable& s, std::shared_ptr<Sprite> v) { SetSprite(s, &SpriteState::disabledSprite, std::move(v)); });

    Class<Button>("Button")
        .Base<Selectable>()
        .Property("onClick", [](Button& w) {
            return EventOf<Button, decltype(Button::onClick), &Button::onClick>(w);
        });

    // toggleTransition: 0 none, 1 fade.
    Class<Toggle>("Toggle")
        .Base<Selectable>()
        .Property("isOn", [](const Toggle& t) { return t.isOn(); }, [](Toggle& t, bool on) { t.SetIsOn(on); })
        .Method("SetIsOnWithoutNotify", [](Toggle& t, bool on) { t.SetIsOnWithoutNotify(on); })
        .Params("on")
        .Property("toggleTransition", [](const Toggle& t) { return static_cast<int>(t.toggleTransition); },
                  [](Toggle& t, int v) { t.toggleTransition = EnumArg<Toggle::ToggleTransition>(v, 2, "toggleTransition"); })
        .Property("graphic", [](const Toggle& t) { return t.graphic(); }, [](Toggle& t, Graphic* g) { t.SetGraphic(g); })
        .Property("group", [](const Toggle& t) { return t.group(); }, [](Toggle& t, ToggleGroup* g) { t.SetGroup(g); })
        .Property("onValueChanged", [](Toggle& w) {
            return EventOf<Toggle, decltype(Toggle::onValueChanged), &Toggle::onValueChanged>(w);
        });

    Class<ToggleGroup>("ToggleGroup")
        .Base<Component>()
        .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
        .Method("NotifyToggleOn", [](ToggleGroup& g, Toggle& t) { g.NotifyToggleOn(t); })
        .Params("t")
        .Method("NotifyToggleOn", [](ToggleGroup& g, Toggle& t, bool notify) { g.NotifyToggleOn(t, notify); })
        .Params("t, notify")
        .Method("AnyTogglesOn", [](const ToggleGroup& g) { return g.AnyTogglesOn(); })
        .Method("ActiveToggles", [](const ToggleGroup& g) { return g.ActiveToggles(); })
        .Method("GetFirstActiveToggle", [](const ToggleGroup& g) { return g.GetFirstActiveToggle(); })
        .Method("SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); })
        .Method("SetAllTogglesOff", [](ToggleGroup& g, bool notify) { g.SetAllTogglesOff(notify); })
        .Params("notify")
        .Method("RegisterToggle", [](ToggleGroup& g, Toggle& t) { g.RegisterToggle(t); })
        .Params("t")
        .Method("UnregisterToggle", [](ToggleGroup& g, Toggle& t) { g.UnregisterToggle(t); })
        .Params("t")
        .Method("EnsureValidState", [](ToggleGroup& g) { g.EnsureValidState(); });

    // direction: 0 left to right, 1 right to left, 2 bottom to top, 3 top to bottom.
    Class<Slider>("Slider")
        .Base<Selectable>()
        .Property("minValue", [](const Slider& s) { return s.minValue(); }, [](Slider& s, float v) { s.SetMinValue(v); })
        .Property("maxValue", [](const Slider& s) { return s.maxValue(); }, [](Slider& s, float v) { s.SetMaxValue(v); })
        .Property("wholeNumbers", [](const Slider& s) { return s.wholeNumbers(); },
                  [](Slider& s, bool on) { s.SetWholeNumbers(on); })
        .Property("value", [](const Slider& s) { return s.value(); }, [](Slider& s, float v) { s.SetValue(v); })
        .Method("SetValueWithoutNotify", [](Slider& s, float v) { s.SetValueWithoutNotify(v); })
        .Params("v")
        .Property("normalizedValue", [](const Slider& s) { return s.normalizedValue(); },
                  [](Slider& s, float v) { s.SetNormalizedValue(v); })
        .Property("direction", [](const Slider& s) { return static_cast<int>(s.direction()); },
                  [](Slider& s, int v) { s.SetDirection(EnumArg<Slider::Direction>(v, 4, "direction")); })
        .Property("fillRect", [](const Slider& s) { return s.fillRect(); }, [](Slider& s, RectNode* r) { s.SetFillRect(r); })
        .Property("handleRect", [](const Slider& s) { return s.handleRect(); },
                  [](Slider& s, RectNode* r) { s.SetHandleRect(r); })
        .Property("onValueChanged", [](Slider& w) {
            return EventOf<Slider, decltype(Slider::onValueChanged), &Slider::onValueChanged>(w);
        });

    // movementType: 0 unrestricted, 1 elastic, 2 clamped.
    Class<ScrollView>("ScrollView")
        .Base<Component>()
        .Property("content", [](const ScrollView& s) { return s.content(); },
                  [](ScrollView& s, RectNode* r) { s.SetContent(r); })
        .Property("viewport", [](const ScrollView& s) { return s.viewport(); },
                  [](ScrollView& s, RectNode* r) { s.SetViewport(r); })
        .Field("horizontal", &ScrollView::horizontal)
        .Field("vertical", &ScrollView::vertical)
        .Property("movementType", [](const ScrollView& s) { return static_cast<int>(s.movementType); },
                  [](ScrollView& s, int v) { s.movementType = EnumArg<ScrollView::MovementType>(v, 3, "movementType"); })
        .Field("elasticity", &ScrollView::elasticity)
        .Field("inertia", &ScrollView::inertia)
        .Field("decelerationRate", &ScrollView::decelerationRate)
        .Field("scrollSensitivity", &ScrollView::scrollSensitivity)
        .Property("velocity", [](const ScrollView& s) { return s.velocity(); },
                  [](ScrollView& s, const Vector2& v) { s.SetVelocity(v); })
        .Property("dragging", [](const ScrollView& s) { return s.dragging(); })
        .Property("normalizedPosition", [](const ScrollView& s) { return s.normalizedPosition(); },
                  [](ScrollView& s, const Vector2& v) { s.SetNormalizedPosition(v); })
        .Property("horizontalNormalizedPosition", [](const ScrollView& s) { return s.horizontalNormalizedPosition(); },
                  [](ScrollView& s, float v) { s.SetHorizontalNormalizedPosition(v); })
        .Property("verticalNormalizedPosition", [](const ScrollView& s) { return s.verticalNormalizedPosition(); },
                  [](ScrollView& s, float v) { s.SetVerticalNormalizedPosition(v); })
        .Method("StopMovement", [](ScrollView& s) { s.StopMovement(); })
        .Property("onValueChanged", [](ScrollView& w) {
            return EventOf<ScrollView, decltype(ScrollView::onValueChanged), &ScrollView::onValueChanged>(w);
        });
}

}  // namespace ardel::lua
