#pragma once
// Java values for scripts. A Java handle (class or object) is a CS.JavaObject
// userdata holding the global reference until the script drops it; an
// argument list is a Lua list of strings, numbers, booleans and handles.
#include <lua.hpp>

#include <string>
#include <variant>

#include "bridge/binding.h"
#include "engine/java/java_bridge.h"

namespace ardel::lua {

// Binds CS.JavaObject; part of RegisterEngineBindings().
void RegisterJavaBindings();

template <>
struct Stack<engine::java::JavaArg> {
    static bool is(lua_State* L, int idx) {
        const int t = lua_type(L, idx);
        return t == LUA_TSTRING || t == LUA_TNUMBER || t == LUA_TBOOLEAN ||
               Stack<engine::java::JavaObject>::is(L, idx);
    }
    static engine::java::JavaArg get(lua_State* L, int idx) {
        switch (lua_type(L, idx)) {
            case LUA_TSTRING: return Stack<std::string>::get(L, idx);
            case LUA_TNUMBER: return static_cast<double>(lua_tonumber(L, idx));
            case LUA_TBOOLEAN: return lua_toboolean(L, idx) != 0;
            default: break;
        }
        if (!Stack<engine::java::JavaObject>::is(L, idx)) {
            detail::ThrowArg(L, idx, "string, number, boolean or CS.JavaObject");
        }
        return Stack<engine::java::JavaHandle>::get(L, idx);
    }
};

}  // namespace ardel::lua
