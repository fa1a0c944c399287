#pragma once
// A script bound to a state of an animation state machine: a fresh script
// instance on every enable, released on every disable, told when the state
// machine leaves the state.
#include <string>

#include "bridge/lua_ref.h"
#include "engine/anim/animation.h"

namespace ardel {

class LuaStateMachineComp : public engine::StateMachineBehaviour {
public:
    lua::LuaTable luaScriptObj;
    std::string luaScriptName;  // from the animation content

    void OnEnable() override;
    void OnDisable() override;
    void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& stateInfo, int layerIndex) override;

private:
    lua::LuaFunction m_luaOnStateExit;
};

void RegisterLuaStateMachineComp();

}  // namespace ardel
