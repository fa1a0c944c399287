#pragma once

namespace ardel::lua {

// Binds the immediate-mode GUI for scripts: CS.Gui (callbacks run in the
// frame's GUI step, and the drawing calls they make); part of
// RegisterEngineBindings().
void RegisterGuiBindings();

}  // namespace ardel::lua
