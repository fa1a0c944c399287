#pragma once
// Fonts for scripts. CS.Font is the font asset class (bound with the other
// asset kinds); AddFontFaceMembers gives it what its face knows: loading
// from a content name or a file, the default font, metrics and advances.
#include "bridge/binding.h"
#include "engine/assets/assets.h"

namespace ardel::lua {

// Called on the asset kinds' Class<engine::Font>("Font").
void AddFontFaceMembers(Class<engine::Font>& font);

// Binds CS.TextLayout (Measure); part of RegisterEngineBindings().
void RegisterTextBindings();

}  // namespace ardel::lua
