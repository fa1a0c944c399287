#pragma once

namespace ardel::lua {

// Binds input (CS.Input, CS.KeyCode, CS.Touch, CS.TouchPhase) and the event
// system (CS.EventSystem, CS.PointerEventData, CS.RaycastResult); part of
// RegisterEngineBindings().
void RegisterUiEventBindings();

}  // namespace ardel::lua
