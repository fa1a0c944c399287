#pragma once

namespace ardel::lua {

// CS.ObjectPoolManager and CS.ObjectPool; part of RegisterEngineBindings().
void RegisterPoolBindings();

}  // namespace ardel::lua
