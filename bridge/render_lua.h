#pragma once

namespace ardel::lua {

// Binds the renderer for scripts: CS.ScreenCapture (writing the screen as
// PNG, the clear colour) and the texture sampling enums CS.FilterMode and
// CS.TextureWrapMode; part of RegisterEngineBindings().
void RegisterRenderBindings();

}  // namespace ardel::lua
