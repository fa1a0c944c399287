// Uses the installed headers and library: an engine with a scene object, a
// Lua environment that finds it through the bindings, the built-in native
// modules (LPeg and the JSON codec, linked from their static archives), and
// one frame.
#include <cstdio>
#include <memory>
#include <string>

#include "bridge/lua_env.h"
#include "bridge/modules.h"
#include "engine/scene/engine.h"
#include "engine/scene/time.h"
#include "script/register.h"

int main() {
    using namespace ardel;
    RegisterClasses();
    engine::Engine engine(std::make_unique<engine::FixedClock>(1.0 / 60.0));
    engine.CreateObject("Probe");

    lua::LuaEnv env;
    lua::AddNativeModules(env);
    const auto name = env.Run<std::string>("return CS.SceneObject.Find('Probe').name", "probe");
    const auto json = env.Run<std::string>(
        "local lpeg = require('lpeg')\n"
        "local digits = lpeg.C(lpeg.R('09')^1)\n"
        "return require('rapidjson').encode({n = tonumber(digits:match('42abc'))})",
        "modules");
    engine.Tick();
    const int frames = env.Run<int>("return CS.Time.frameCount", "frames");

    std::printf("name=%s json=%s frames=%d\n", name.c_str(), json.c_str(), frames);
    return name == "Probe" && json == "{\"n\":42}" && frames == 1 ? 0 : 1;
}
