#pragma once

namespace ardel::lua {

// CS.Vector2/3/4, CS.Quaternion, CS.Color, CS.Rect, CS.Ray, CS.Ray2D and
// CS.Bounds with their operators and common functions.
void RegisterValueBindings();

}  // namespace ardel::lua
