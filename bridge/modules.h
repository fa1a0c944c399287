#pragma once
// The native modules scripts may require.
#include <lua.hpp>

namespace ardel::lua {

class LuaEnv;

// "rapidjson": the JSON codec (encode, decode, null).
int OpenRapidjson(lua_State* L);
// "lpeg": parsing expression grammars.
int OpenLpeg(lua_State* L);
// "pb": Protocol Buffers over a descriptor pool filled at run time
// (pb.load, pb.encode, pb.decode).
int OpenPb(lua_State* L);
// "ffi": LuaJIT's foreign-function interface.
int OpenFfi(lua_State* L);
// "re": LPeg's regex-like pattern syntax (its re.lua, built in; requires lpeg).
int OpenRe(lua_State* L);
// The Lua source OpenRe runs.
extern const char* const kReSource;

// Registers the five as built-in modules, in the order rapidjson, lpeg, pb,
// ffi, re.
void AddNativeModules(LuaEnv& env);

}  // namespace ardel::lua
