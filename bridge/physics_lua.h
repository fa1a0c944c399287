#pragma once

namespace ardel::lua {

// Binds the 2D colliders (CS.Collider2D, CS.BoxCollider2D, CS.CircleCollider2D)
// and CS.Physics2D; part of RegisterEngineBindings().
void RegisterPhysicsBindings();

}  // namespace ardel::lua
