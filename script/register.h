#pragma once

namespace ardel {

// Registers every framework component class with the engine's registry and
// every script binding. Idempotent; the tests call it once at start-up. Each
// subsystem adds its own Register*Classes() and Register*Bindings() calls in
// register.cpp.
void RegisterClasses();

// The same, with the bindings registered the first time anything needs one
// (lua::SetRegistrar): what the ardel program calls, so that a run that never
// reaches a binding does not build them.
void RegisterClassesOnDemand();

}  // namespace ardel
