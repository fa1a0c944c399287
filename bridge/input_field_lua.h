#pragma once

namespace ardel::lua {

// Binds CS.InputField (a Selectable) with its enumerations
// CS.InputField.ContentType and CS.InputField.LineType; part of
// RegisterUiVisualBindings(), after the interactive widgets.
void RegisterInputFieldBindings();

}  // namespace ardel::lua
