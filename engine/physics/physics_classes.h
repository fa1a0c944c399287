#pragma once
// Registration of the 2D collider classes ("Collider2D", "BoxCollider2D",
// "CircleCollider2D") and their serialized fields.

namespace ardel::engine {

// Part of RegisterEngineClasses(); idempotent.
void RegisterPhysicsClasses();

}  // namespace ardel::engine
