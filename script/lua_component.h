#pragma once
// Script-bound components: a scene object's component joined to a script
// instance (a Lua table) that receives the object's lifecycle events.
#include <string>

#include "bridge/lua_ref.h"
#include "core/script_component.h"
#include "engine/scene/component.h"
#include "engine/tasks/frame_task.h"

namespace ardel {

// What YieldAndCallback waits for: nothing (the next frame), a number of
// seconds of game time, the end of the frame, or a Lua coroutine run as a
// frame task (it may yield numbers, nil, "EndOfFrame", or another coroutine).
struct LuaWait {
    enum class Kind { NextFrame, Seconds, EndOfFrame, Coroutine };
    Kind kind = Kind::NextFrame;
    double seconds = 0;
    lua::LuaRef coroutine;
};

class LuaComponent : public engine::Component, public ILuaComponent {
public:
    std::string luaScriptName;  // serialized: set by the content, or taken from g_scripName

    const std::string& scriptName() const override { return luaScriptName; }
    const lua::LuaTable& luaScriptObj() const override { return m_luaScriptObj; }
    void SetLuaScriptObj(lua::LuaTable instance) override { m_luaScriptObj = std::move(instance); }
    engine::Component* csCompObj() const override { return m_csCompObj.get(); }
    void SetCsCompObj(engine::Component* host) override { m_csCompObj = engine::Handle<engine::Component>(host); }
    bool IsKindOf(const lua::LuaTable& self, const std::string& className) const override;

    // Starts a frame task on this component that waits for `toYield`, then
    // calls `callback`. Nothing is called if the object is deactivated or
    // destroyed first.
    void YieldAndCallback(LuaWait toYield, lua::LuaFunction callback);

    // Releases the cached functions and the instance; the component then forwards nothing.
    virtual void Dispose();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnApplicationPause(bool pause) override;
    void OnDestroy() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerStay2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;

protected:
    virtual void OnScriptBound() {}
    virtual void OnFirstFrame() {}

private:
    lua::LuaTable m_luaScriptObj;
    engine::Handle<engine::Component> m_csCompObj;
    bool m_inBatch = false;  // the update batch runs this component's Update
    lua::LuaFunction m_start, m_fixedUpdate, m_update, m_onDestroy, m_onAfterDestroy, m_onEnable, m_onDisable,
        m_onApplicationPause, m_onTriggerEnter2D, m_onTriggerStay2D, m_onTriggerExit2D;
};

// Runs a Lua coroutine as a frame task: each value it yields is the wait
// before it is resumed (see LuaWait).
engine::FrameTask RunLuaCoroutine(lua::LuaRef coroutine);

}  // namespace ardel
