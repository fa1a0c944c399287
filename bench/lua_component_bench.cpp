// Script Update dispatch: one frame's Update of 10,000 and 100,000
// LuaComponents through the engine, against a plain Lua loop calling the same
// instances' Update. The cost per object should stay flat as the count grows.
//
// Both measure the very same world (one per count, built once): the same
// instances at the same addresses, so the ratio is the dispatch's own cost
// and not the luck of two heap layouts; at 100,000 objects the instances no
// longer fit in the cache and the layout alone moves either figure by half.
// Each starts from a fully collected heap, so neither pays for the garbage
// the building of the world left behind.
#include <benchmark/benchmark.h>

#include "bench/bench_report.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <unistd.h>

#include <fmt/format.h>

#include "bridge/lua_env.h"
#include "content/encrypt.h"
#include "engine/base/application.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"
#include "script/cs_lua_bridge.h"
#include "script/lua_component.h"
#include "script/register.h"

namespace {

namespace fs = std::filesystem;
using namespace ardel;

const char* kBootstrap = R"(
local classes = {}
function class(name)
    local cls = { __name = name }
    cls.__index = cls
    classes[name] = cls
    return cls
end
function CSCallLua_NewLuaComponent(name, comp)
    local cls = classes[name] or require(name)
    return setmetatable({ n = 0 }, cls)
end
function CSCallLua_GetCompName(name) return "LuaComponent" end
function CSCallLua_IsKindOf(self, name) return getmetatable(self).__name == name end
)";

const char* kCounter = R"(
local C = class("bench.Counter")
function C:Update() self.n = self.n + 1 end
return C
)";

void PutScript(const fs::path& content, const std::string& module, const std::string& source) {
    std::string path = "LuaScripts/";
    for (char c : module) path += c == '.' ? '/' : c;
    auto file = content / "Resources" / (path + ".lua.bytes");
    fs::create_directories(file.parent_path());
    auto enc = Encrypt::EnOneLua(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(source.data()), source.size()));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(enc.data()),
                                                static_cast<std::streamsize>(enc.size()));
}

// N objects with a bound script component each, in an engine on a fixed clock.
struct World {
    fs::path dir;
    std::unique_ptr<engine::Engine> engine;
    std::vector<LuaComponent*> comps;

    explicit World(int n) {
        RegisterClasses();
        dir = fs::temp_directory_path() / ("ardel-bench-lua-" + std::to_string(::getpid()));
        engine::Application::SetContentPath(dir);
        engine::Application::SetPersistentDataPath(dir / "data");
        Encrypt::SetKey("bench key");
        PutScript(dir, "engine.LuaCSBridge", kBootstrap);
        PutScript(dir, "bench.Counter", kCounter);
        engine::Log::SetSink([](const engine::LogEntry&) {});
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::FixedClock>(1.0 / 60.0));
        engine->DontDestroyOnLoad(engine->CreateObject("Ardel"));
        CSLuaBridge::ReStart();
        const auto& cls = *engine::ComponentRegistry::Instance().Find("LuaComponent");
        for (int i = 0; i < n; ++i) {
            // fmt rather than "o" + std::to_string(i): GCC 12 at -O3 reports a
            // false -Wrestrict on a one-character literal plus a temporary string.
            auto* obj = engine->CreateObject(fmt::format("o{}", i));
            comps.push_back(static_cast<LuaComponent*>(
                obj->AddComponent(cls, nlohmann::json{{"luaScriptName", "bench.Counter"}})));
        }
        engine->Tick();  // Start for everyone
    }
    ~World() {
        comps.clear();
        engine.reset();
        CSLuaBridge::Dispose();
        engine::Log::SetSink(nullptr);
        fs::remove_all(dir);
    }
};

std::unique_ptr<World> g_world;

// The world of `n` objects, kept for the next benchmark of the same count.
World& SharedWorld(int n) {
    if (!g_world || static_cast<int>(g_world->comps.size()) != n) {
        g_world.reset();
        g_world = std::make_unique<World>(n);
    }
    lua_gc(CSLuaBridge::luaEnv()->state(), LUA_GCCOLLECT, 0);
    return *g_world;
}

void Record(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * state.range(0)); }

void BM_LuaComponentUpdate(benchmark::State& state) {
    World& world = SharedWorld(static_cast<int>(state.range(0)));
    for (auto _ : state) world.engine->Tick();
    Record(state);
}

void BM_PureLuaMethodLoop(benchmark::State& state) {
    World& world = SharedWorld(static_cast<int>(state.range(0)));
    lua::LuaEnv* env = CSLuaBridge::luaEnv();
    lua_State* L = env->state();
    lua_createtable(L, static_cast<int>(world.comps.size()), 0);
    int i = 0;
    for (auto* c : world.comps) {
        c->luaScriptObj().Push(L);
        lua_rawseti(L, -2, ++i);
    }
    lua::LuaTable instances(L, -1);
    lua_pop(L, 1);
    auto loop = env->Load("local list, n = ...; for i = 1, n do local o = list[i]; o:Update() end", "loop");
    lua_gc(L, LUA_GCCOLLECT, 0);
    for (auto _ : state) loop.Call(instances, static_cast<double>(world.comps.size()));
    Record(state);
}

// By count, so that each world is built once.
BENCHMARK(BM_LuaComponentUpdate)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PureLuaMethodLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaComponentUpdate)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PureLuaMethodLoop)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const int rc = ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        for (auto [arg, limit] : {std::pair{"10000", 1.3}, std::pair{"100000", 1.5}}) {
            const auto* ours = r.Find(std::string("BM_LuaComponentUpdate/") + arg);
            const auto* base = r.Find(std::string("BM_PureLuaMethodLoop/") + arg);
            if (ours && base && base->time > 0) {
                std::printf("ratio BM_LuaComponentUpdate/%s : BM_PureLuaMethodLoop/%s = %.3f (limit %.1f); %.1f ns "
                            "per object against %.1f\n",
                            arg, arg, ours->time / base->time, limit, ours->time / std::stod(arg),
                            base->time / std::stod(arg));
            }
        }
    });
    g_world.reset();  // before the environment's own statics go
    return rc;
}
