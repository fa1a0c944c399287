#pragma once
// The one Lua environment of the process and the three bootstrap functions
// through which native components create and query script instances.
// Created on first use; main thread only.
#include <memory>
#include <string>
#include <string_view>

#include "bridge/lua_env.h"
#include "bridge/lua_ref.h"

namespace ardel::engine {
class Object;
}

namespace ardel {

class CSLuaBridge {
public:
    // Creates the environment if there is none: native modules, the script
    // loader, the bootstrap "engine.LuaCSBridge", then its three globals.
    static void Init();
    // Releases the three references and disposes of the environment. Script
    // callbacks that services still hold turn inert. References that native
    // code still holds after that are logged as an error naming their
    // holders, and the environment is closed all the same.
    static void Dispose();
    static void ReStart();

    // The environment (nullptr after Dispose); the first use runs Init.
    static lua::LuaEnv* luaEnv();
    static const lua::LuaFunction& NewLuaComponent();
    static const lua::LuaFunction& GetComponentName();
    static const lua::LuaFunction& IsKindOf();

    // Typed calls of the three; an empty reference gives an empty result.
    static lua::LuaTable CallNewLuaComponent(const std::string& luaScriptName, engine::Object* compObj);
    static std::string CallGetCompName(const std::string& className);
    static bool CallIsKindOf(const lua::LuaTable& self, const std::string& className);

    // How many times the bootstrap ran in this process (for tools and tests).
    static int bootstrapRuns();

private:
    static void FirstUse();
};

}  // namespace ardel
