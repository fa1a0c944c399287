#include "script/lua_state_machine_comp.h"

#include "script/cs_lua_bridge.h"

namespace ardel {

void LuaStateMachineComp::OnEnable() {
    if (luaScriptName.empty()) return;
    luaScriptObj = CSLuaBridge::CallNewLuaComponent(luaScriptName, this);
    m_luaOnStateExit = luaScriptObj.valid() ? luaScriptObj.Get<lua::LuaFunction>("OnStateExit") : lua::LuaFunction();
}

void LuaStateMachineComp::OnDisable() {
    m_luaOnStateExit.Reset();
    luaScriptObj.Reset();
}

void LuaStateMachineComp::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo,
                                      int layerIndex) {
    if (!m_luaOnStateExit.valid()) return;
    engine::AnimatorStateInfo copy = stateInfo;
    m_luaOnStateExit.Call(luaScriptObj, &animator, copy, layerIndex);
}

void RegisterLuaStateMachineComp() {
    engine::StateMachineBehaviourRegistry::Register("LuaStateMachineComp", [](const nlohmann::json& fields) {
        auto b = std::make_unique<LuaStateMachineComp>();
        b->luaScriptName = fields.value("luaScriptName", std::string());
        return std::unique_ptr<engine::StateMachineBehaviour>(std::move(b));
    });
}

}  // namespace ardel
