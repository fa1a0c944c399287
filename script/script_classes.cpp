#include "core/script_component.h"
#include "engine/scene/component_registry.h"
#include "script/cs_lua_bridge.h"
#include "script/cs_lua_env_component.h"
#include "script/lua_component.h"
#include "script/lua_state_machine_comp.h"

namespace ardel {

void RegisterScriptClasses() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<LuaComponent>("LuaComponent").Field("luaScriptName", &LuaComponent::luaScriptName);
    registry.Register<CSLuaEnvComponent>("CSLuaEnvComponent").Field("param", &CSLuaEnvComponent::param);
    RegisterLuaStateMachineComp();
    // Components of other folders (the scroll list) create and test script instances through these.
    core::SetScriptInstanceFactory(&CSLuaBridge::CallNewLuaComponent);
    core::SetScriptKindTest(&CSLuaBridge::CallIsKindOf);
}

}  // namespace ardel
