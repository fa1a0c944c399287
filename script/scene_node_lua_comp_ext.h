#pragma once
// Static helpers for scripts: add, find and remove script-bound components
// on a scene object, plus small scene helpers.
#include <string>

#include "bridge/lua_ref.h"
#include "engine/anim/animation.h"
#include "engine/anim/movie_player.h"
#include "engine/scene/scene_object.h"

namespace ardel {

class ILuaComponent;

class SceneNodeLuaCompExt {
public:
    // The pending script name, taken by the next LuaComponent created without one.
    static std::string g_scripName;

    // Adds the component class the scripts name for luaScriptName; the new
    // script instance, or empty when the added component is not script-bound
    // (or its creation step was deferred).
    static lua::LuaTable AddComponentLua(engine::SceneObject* go, const std::string& luaScriptName);
    template <class T>
    static T* AddComponentLua(engine::SceneObject* go, const std::string& luaScriptName) {
        return dynamic_cast<T*>(AddComponentNamed(go, luaScriptName));
    }
    static lua::LuaTable GetComponentLua(engine::SceneObject* go, const std::string& luaScriptName);
    template <class T>
    static T* GetComponentLua(engine::SceneObject* go, const std::string& luaScriptName) {
        ILuaComponent* match = FindFirst(go, luaScriptName);
        return match ? dynamic_cast<T*>(HostOf(match)) : nullptr;
    }
    // Destroys (at the end of the frame) every matching component.
    static void RemoveComponentLua(engine::SceneObject* go, const std::string& luaScriptName);

    static bool isNull(const engine::Object* go) { return !go || go->destroyed(); }
    static engine::AnimationState* GetAnimationState(engine::Animation* ani, const std::string& name);
    static bool PlayFullScreenMovie(const std::string& path, engine::Color bgColor, int controlModeLua,
                                    int scalingModeLua);

private:
    static engine::Component* AddComponentNamed(engine::SceneObject* go, const std::string& luaScriptName);
    static ILuaComponent* FindFirst(engine::SceneObject* go, const std::string& luaScriptName);
    static engine::Component* HostOf(ILuaComponent* c);
};

}  // namespace ardel
