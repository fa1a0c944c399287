#pragma once

namespace ardel::lua {

// Binds the layout groups, the fitters, CS.LayoutElement and
// CS.LayoutRebuilder; part of RegisterEngineBindings().
void RegisterUiLayoutBindings();

}  // namespace ardel::lua
