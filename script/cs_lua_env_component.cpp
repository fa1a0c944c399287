#include "script/cs_lua_env_component.h"

#include "engine/scene/engine.h"
#include "engine/base/log.h"
#include "core/common.h"
#include "script/cs_lua_bridge.h"
#include "script/lua_component.h"

namespace ardel {

float CSLuaEnvComponent::s_lastGCTime = 0.0f;
float CSLuaEnvComponent::gcInterval = 1.0f;

CSLuaEnvComponent* CSLuaEnvComponent::Create() {
    auto& engine = engine::Engine::Current();
    engine::SceneObject* go = engine.Find("CSLuaEnvGo");
    if (!go) {
        go = engine.CreateObject("CSLuaEnvGo");
        engine.DontDestroyOnLoad(go);
    }
    if (auto* existing = go->GetComponent<CSLuaEnvComponent>()) return existing;
    return go->AddComponent<CSLuaEnvComponent>();
}

void CSLuaEnvComponent::Update() {
    auto clock = static_cast<float>(engine().time().time);
    if (!(clock - s_lastGCTime > gcInterval)) return;
    if (auto* env = CSLuaBridge::luaEnv()) env->Tick();
    s_lastGCTime = clock;
}

namespace {

engine::FrameTask ResetTask(std::string sceneName) {
    co_await engine::wait::EndOfFrame{};
    auto& engine = engine::Engine::Current();
    // Script-bound components under the scene root first, in the order
    // found, then those elsewhere in the scene: all of them hold references
    // into the environment that is about to go.
    std::vector<engine::Handle<engine::Component>> hosts;
    auto collect = [&](engine::SceneObject* top) {
        for (ILuaComponent* c : top->GetComponentsInChildren<ILuaComponent>(true)) {
            // A component without a host (a list item never names one) is its own.
            engine::Component* host = c->csCompObj();
            hosts.emplace_back(host ? host : dynamic_cast<engine::Component*>(c));
        }
    };
    engine::SceneObject* root = engine.Find(Common::kRootName);
    if (root) collect(root);
    for (auto* top : engine.roots()) {
        if (top != root) collect(top);
    }
    for (auto& h : hosts) {
        if (auto* host = h.get()) engine.DestroyImmediate(host);
    }
    // The scene loads even when the new bootstrap fails: a reset always
    // ends in the named scene (its script components then report the
    // missing environment functions themselves).
    try {
        CSLuaBridge::ReStart();
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
    }
    engine.LoadScene(sceneName);
}

}  // namespace

void CSLuaEnvComponent::ResetLuaEnvAndLoadScene(const std::string& sceneName, const std::string& newParam) {
    param = newParam;
    StartTask(ResetTask(sceneName), "ResetLuaEnvAndLoadScene");
}

}  // namespace ardel
