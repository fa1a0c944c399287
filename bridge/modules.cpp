#include "bridge/modules.h"

#include "bridge/lua_env.h"

#include <cstring>

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_lpeg(lua_State* L);
}

namespace ardel::lua {

int OpenRapidjson(lua_State* L) { return luaopen_cjson(L); }
int OpenLpeg(lua_State* L) { return luaopen_lpeg(L); }
int OpenFfi(lua_State* L) { return luaopen_ffi(L); }

int OpenRe(lua_State* L) {
    // Run as require runs a module file: the module name as its argument.
    const char* name = luaL_optstring(L, 1, "re");
    if (luaL_loadbuffer(L, kReSource, std::strlen(kReSource), "@re.lua") != 0) return lua_error(L);
    lua_pushstring(L, name);
    lua_call(L, 1, 1);
    return 1;
}

void AddNativeModules(LuaEnv& env) {
    env.AddBuiltin("rapidjson", &OpenRapidjson);
    env.AddBuiltin("lpeg", &OpenLpeg);
    env.AddBuiltin("pb", &OpenPb);
    env.AddBuiltin("ffi", &OpenFfi);
    env.AddBuiltin("re", &OpenRe);
}

}  // namespace ardel::lua
