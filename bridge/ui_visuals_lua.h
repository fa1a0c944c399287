#pragma once

namespace ardel::lua {

// Binds the visual widgets (CS.Image, CS.RawImage, CS.Text, CS.InputField,
// CS.RectMask), sprites, atlases and the atlas registry; part of
// RegisterEngineBindings(), after the UI core.
void RegisterUiVisualBindings();

}  // namespace ardel::lua
