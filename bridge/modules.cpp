#include "bridge/modules.h"

#include "bridge/lua_env.h"

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_lpeg(lua_State* L);
}

namespace ardel::lua {

int OpenRapidjson(lua_State* L) { return luaopen_cjson(L); }
int OpenLpeg(lua_State* L) { return luaopen_lpeg(L); }
int OpenFfi(lua_State* L) { return luaopen_ffi(L); }

void AddNativeModules(LuaEnv& env) {
    env.AddBuiltin("rapidjson", &OpenRapidjson);
    env.AddBuiltin("lpeg", &OpenLpeg);
    env.AddBuiltin("pb", &OpenPb);
    env.AddBuiltin("ffi", &OpenFfi);
}

}  // namespace ardel::lua
