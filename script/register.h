#pragma once

namespace ardel {

// Registers every framework component class with the engine's registry.
// Idempotent; the ardel program and the tests call it once at start-up.
// Each subsystem adds its own Register*Classes() call in register.cpp.
void RegisterClasses();

}  // namespace ardel
