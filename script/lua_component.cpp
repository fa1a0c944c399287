#include "script/lua_component.h"

#include "engine/physics/collider2d.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"
#include "script/cs_lua_bridge.h"
#include "core/kiv_log.h"
#include "script/lua_update_batch.h"
#include "script/scene_node_lua_comp_ext.h"

namespace ardel {

bool LuaComponent::IsKindOf(const lua::LuaTable& self, const std::string& className) const {
    return CSLuaBridge::CallIsKindOf(self, className);
}

void LuaComponent::Awake() {
    if (luaScriptName.empty()) {
        luaScriptName = std::exchange(SceneNodeLuaCompExt::g_scripName, std::string());
    }
    SetCsCompObj(this);
    if (luaScriptName.empty()) {
        Kiv::Log::Error("Lua script name is empty. gameobject name:" + sceneObject()->name(), "LuaComponent");
        return;
    }
    m_luaScriptObj = CSLuaBridge::CallNewLuaComponent(luaScriptName, this);
    if (!m_luaScriptObj.valid()) return;
    auto beforeAwake = m_luaScriptObj.Get<lua::LuaFunction>("BeforeAwake");
    auto awake = m_luaScriptObj.Get<lua::LuaFunction>("Awake");
    m_start = m_luaScriptObj.Get<lua::LuaFunction>("Start");
    m_update = m_luaScriptObj.Get<lua::LuaFunction>("Update");
    m_fixedUpdate = m_luaScriptObj.Get<lua::LuaFunction>("FixedUpdate");
    m_onDestroy = m_luaScriptObj.Get<lua::LuaFunction>("OnDestroy");
    m_onAfterDestroy = m_luaScriptObj.Get<lua::LuaFunction>("OnAfterDestroy");
    m_onEnable = m_luaScriptObj.Get<lua::LuaFunction>("OnEnable");
    m_onDisable = m_luaScriptObj.Get<lua::LuaFunction>("OnDisable");
    m_onApplicationPause = m_luaScriptObj.Get<lua::LuaFunction>("OnApplicationPause");
    m_onTriggerEnter2D = m_luaScriptObj.Get<lua::LuaFunction>("OnTriggerEnter2D");
    m_onTriggerStay2D = m_luaScriptObj.Get<lua::LuaFunction>("OnTriggerStay2D");
    m_onTriggerExit2D = m_luaScriptObj.Get<lua::LuaFunction>("OnTriggerExit2D");
    unsigned char mask = m_fixedUpdate.valid() ? kFixedUpdate : 0;
    if (m_update.valid()) {
        if (LuaUpdateBatch::enabled) {
            LuaUpdateBatch::Instance().Add(*this, m_luaScriptObj, m_update);
            m_inBatch = true;
        } else {
            mask |= kUpdate;
        }
    }
    SetUpdateMask(mask);
    OnScriptBound();
    engine::Log::Info("luaScriptName:" + luaScriptName);
    if (beforeAwake.valid()) beforeAwake.Call(m_luaScriptObj);
    if (awake.valid()) awake.Call(m_luaScriptObj);
}

void LuaComponent::OnEnable() {
    if (m_inBatch && started()) LuaUpdateBatch::Instance().SetLive(*this, true);
    if (m_onEnable.valid()) m_onEnable.Call(m_luaScriptObj);
}

void LuaComponent::Start() {
    // From here on the batch runs Update, this frame included.
    if (m_inBatch) LuaUpdateBatch::Instance().SetLive(*this, isActiveAndEnabled());
    OnFirstFrame();
    if (m_start.valid()) m_start.Call(m_luaScriptObj);
}

void LuaComponent::Update() {
    if (m_update.valid()) m_update.Call(m_luaScriptObj);
}

void LuaComponent::FixedUpdate() {
    if (m_fixedUpdate.valid()) m_fixedUpdate.Call(m_luaScriptObj);
}

void LuaComponent::OnDisable() {
    if (m_inBatch) LuaUpdateBatch::Instance().SetLive(*this, false);
    if (m_onDisable.valid()) m_onDisable.Call(m_luaScriptObj);
}

void LuaComponent::OnApplicationPause(bool pause) {
    if (m_onApplicationPause.valid()) m_onApplicationPause.Call(m_luaScriptObj, pause);
}

void LuaComponent::OnTriggerEnter2D(engine::Collider2D& other) {
    if (m_onTriggerEnter2D.valid()) m_onTriggerEnter2D.Call(m_luaScriptObj, &other);
}

void LuaComponent::OnTriggerStay2D(engine::Collider2D& other) {
    if (m_onTriggerStay2D.valid()) m_onTriggerStay2D.Call(m_luaScriptObj, &other);
}

void LuaComponent::OnTriggerExit2D(engine::Collider2D& other) {
    if (m_onTriggerExit2D.valid()) m_onTriggerExit2D.Call(m_luaScriptObj, &other);
}

void LuaComponent::OnDestroy() {
    // Dispose even when a script function fails: the references must go
    // before any reset disposes of the environment.
    struct DisposeAtEnd {
        LuaComponent* self;
        ~DisposeAtEnd() { self->Dispose(); }
    } disposeAtEnd{this};
    if (m_onDestroy.valid()) m_onDestroy.Call(m_luaScriptObj);
    if (m_onAfterDestroy.valid()) m_onAfterDestroy.Call(m_luaScriptObj);
}

void LuaComponent::Dispose() {
    if (m_inBatch) {
        LuaUpdateBatch::Instance().Remove(*this);
        m_inBatch = false;
    }
    SetUpdateMask(0);
    m_start.Reset();
    m_fixedUpdate.Reset();
    m_update.Reset();
    m_onDestroy.Reset();
    m_onAfterDestroy.Reset();
    m_onEnable.Reset();
    m_onDisable.Reset();
    m_onApplicationPause.Reset();
    m_onTriggerEnter2D.Reset();
    m_onTriggerStay2D.Reset();
    m_onTriggerExit2D.Reset();
    m_luaScriptObj.Reset();
}

namespace {

engine::FrameTask WaitThenCall(LuaWait toYield, lua::LuaFunction callback) {
    switch (toYield.kind) {
        case LuaWait::Kind::NextFrame: co_await engine::wait::NextFrame{}; break;
        case LuaWait::Kind::Seconds: co_await engine::wait::Seconds{toYield.seconds}; break;
        case LuaWait::Kind::EndOfFrame: co_await engine::wait::EndOfFrame{}; break;
        case LuaWait::Kind::Coroutine: co_await RunLuaCoroutine(std::move(toYield.coroutine)); break;
    }
    if (callback.valid()) callback.Call();
}

}  // namespace

void LuaComponent::YieldAndCallback(LuaWait toYield, lua::LuaFunction callback) {
    StartTask(WaitThenCall(std::move(toYield), std::move(callback)), "YieldAndCallback");
}

}  // namespace ardel
