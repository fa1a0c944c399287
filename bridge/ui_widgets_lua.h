#pragma once
namespace ardel::lua {
// CS.Selectable, CS.Button, CS.Toggle, CS.ToggleGroup, CS.Slider, CS.ScrollView,
// CS.ColorBlock and the UI event objects their onClick / onValueChanged give.
void RegisterUiWidgetBindings();
}  // namespace ardel::lua
