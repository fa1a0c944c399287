#pragma once
// Registers the interactive widgets (Selectable, Button, Toggle,
// ToggleGroup, Slider, ScrollView) with their scene fields.
namespace ardel::engine {
void RegisterUiWidgetClasses();
}  // namespace ardel::engine
