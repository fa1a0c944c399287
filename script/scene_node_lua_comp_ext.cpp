#include "script/scene_node_lua_comp_ext.h"

#include <stdexcept>

#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"
#include "script/cs_lua_bridge.h"
#include "script/lua_component.h"

namespace ardel {

std::string SceneNodeLuaCompExt::g_scripName;

namespace {

bool Matches(ILuaComponent& c, const std::string& luaScriptName) {
    if (c.scriptName() == luaScriptName) return true;
    return c.IsKindOf(c.luaScriptObj(), luaScriptName);
}

std::vector<ILuaComponent*> ScriptComponents(engine::SceneObject* go) {
    std::vector<ILuaComponent*> out;
    if (!go || go->destroyed()) return out;
    for (auto* comp : go->components()) {
        if (auto* lc = dynamic_cast<ILuaComponent*>(comp)) out.push_back(lc);
    }
    return out;
}

}  // namespace

engine::Component* SceneNodeLuaCompExt::AddComponentNamed(engine::SceneObject* go, const std::string& luaScriptName) {
    if (!go || go->destroyed()) throw std::invalid_argument("AddComponentLua: the scene object is absent or destroyed");
    std::string compName = CSLuaBridge::CallGetCompName(luaScriptName);
    g_scripName = luaScriptName;
    const auto* cls = engine::ComponentRegistry::Instance().Find(compName);
    if (!cls) {
        throw std::invalid_argument("AddComponentLua: '" + luaScriptName + "' names the unknown component class '" +
                                    compName + "'");
    }
    return go->AddComponent(*cls);
}

engine::Component* SceneNodeLuaCompExt::HostOf(ILuaComponent* c) { return c->csCompObj(); }

lua::LuaTable SceneNodeLuaCompExt::AddComponentLua(engine::SceneObject* go, const std::string& luaScriptName) {
    auto* added = AddComponentNamed(go, luaScriptName);
    if (auto* lc = dynamic_cast<ILuaComponent*>(added)) return lc->luaScriptObj().Clone();
    return {};
}

ILuaComponent* SceneNodeLuaCompExt::FindFirst(engine::SceneObject* go, const std::string& luaScriptName) {
    for (auto* c : ScriptComponents(go)) {
        if (Matches(*c, luaScriptName)) return c;
    }
    return nullptr;
}

lua::LuaTable SceneNodeLuaCompExt::GetComponentLua(engine::SceneObject* go, const std::string& luaScriptName) {
    ILuaComponent* match = FindFirst(go, luaScriptName);
    return match ? match->luaScriptObj().Clone() : lua::LuaTable();
}

void SceneNodeLuaCompExt::RemoveComponentLua(engine::SceneObject* go, const std::string& luaScriptName) {
    for (auto* c : ScriptComponents(go)) {
        if (Matches(*c, luaScriptName)) {
            if (auto* host = c->csCompObj()) host->engine().Destroy(host);
        }
    }
}

engine::AnimationState* SceneNodeLuaCompExt::GetAnimationState(engine::Animation* ani, const std::string& name) {
    if (!ani || ani->destroyed()) return nullptr;
    return ani->GetState(name);
}

bool SceneNodeLuaCompExt::PlayFullScreenMovie(const std::string& path, engine::Color bgColor, int controlModeLua,
                                              int scalingModeLua) {
    return engine::MoviePlayer::Current().Play(path, bgColor, controlModeLua, scalingModeLua);
}

}  // namespace ardel
