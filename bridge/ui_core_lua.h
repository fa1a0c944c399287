#pragma once

namespace ardel::lua {

// Binds the scene geometry (vectors, rects, transforms, rect nodes, canvases,
// graphics, the screen); part of RegisterEngineBindings().
void RegisterUiCoreBindings();

}  // namespace ardel::lua
