#pragma once
// Registration of the engine's own component classes ("Text", "Animator",
// "Animation", ...) with the component registry, so scenes and
// AddComponent find them by name.

namespace ardel::engine {

// Idempotent.
void RegisterEngineClasses();

}  // namespace ardel::engine
