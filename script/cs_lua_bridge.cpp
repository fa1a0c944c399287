/*
 * Holds the process's one Lua environment and the three script functions that native code calls in
 * it. Init builds the environment, runs the bootstrap script and fetches the functions from its
 * globals; Dispose lets them go before the environment, and ReStart does both in turn. The
 * function accessors and luaEnv pass through FirstUse, so the first use starts everything. The
 * Call helpers return an empty result or false when their function is not there.
 */
#include "script/cs_lua_bridge.h"

#include <stdexcept>

#include "bridge/modules.h"
#include "core/script_hooks.h"
#include "engine/base/log.h"
#include "engine/scene/object.h"
#include "script/lua_update_batch.h"

namespace ardel {

namespace {

struct BridgeState {
    // Declared first and so destroyed last, after the function references that point into it.
    std::unique_ptr<lua::LuaEnv> luaEnv;
    lua::LuaFunction newLuaComponent;
    lua::LuaFunction getComponentName;
    lua::LuaFunction isKindOf;
    bool staticInitDone = false;
    int bootstrapRuns = 0;
};

BridgeState& S() {
    static BridgeState state;
    return state;
}

// The one loader every environment gets: module names go to the resource
// manager exactly as written in require.
std::optional<std::string> LoadScript(const std::string& name) { return core::LoadScriptSource(name); }

}  // namespace

void CSLuaBridge::FirstUse() {
    auto& s = S();
    if (s.staticInitDone) return;
    // Set before Init, which calls FirstUse itself and would otherwise recurse without end. Since
    // it stays set, an accessor does not rebuild the environment after Dispose; that takes Init or
    // ReStart.
    s.staticInitDone = true;
    Init();
}

void CSLuaBridge::Init() {
    FirstUse();
    auto& s = S();
    // When Init is the very first call, the FirstUse above has already done the work through a
    // nested Init, and this one ends here.
    if (s.luaEnv) return;
    s.luaEnv = std::make_unique<lua::LuaEnv>();
    // The resource manager's garbage collection step is this environment's full collection.
    core::SetScriptGarbageCollector([] {
        // Looks the environment up at each collection, so it does nothing after Dispose and serves
        // the new environment after a restart.
        if (auto* env = S().luaEnv.get()) env->FullGC();
    });
    // Modules and loader must be in place before the bootstrap runs, so that its require calls can
    // find them.
    lua::AddNativeModules(*s.luaEnv);
    s.luaEnv->AddLoader(&LoadScript);
    auto bootstrap = core::LoadScriptSource("engine.LuaCSBridge");
    if (!bootstrap) {
        throw std::runtime_error("the bootstrap script engine.LuaCSBridge fails the container check");
    }
    ++s.bootstrapRuns;
    s.luaEnv->Run(*bootstrap, "engine.LuaCSBridge");
    // These globals are read only after the bootstrap script has run, since it is what sets them
    // up.
    s.newLuaComponent = s.luaEnv->GetGlobal<lua::LuaFunction>("CSCallLua_NewLuaComponent");
    s.newLuaComponent.SetHolder("CSLuaBridge.NewLuaComponent");
    s.getComponentName = s.luaEnv->GetGlobal<lua::LuaFunction>("CSCallLua_GetCompName");
    s.getComponentName.SetHolder("CSLuaBridge.GetComponentName");
    s.isKindOf = s.luaEnv->GetGlobal<lua::LuaFunction>("CSCallLua_IsKindOf");
    s.isKindOf.SetHolder("CSLuaBridge.IsKindOf");
}

void CSLuaBridge::Dispose() {
    FirstUse();
    auto& s = S();
    // The bridge's own references go first, because disposing of the environment reports any that
    // native code still holds.
    s.newLuaComponent.Reset();
    s.getComponentName.Reset();
    s.isKindOf.Reset();
    LuaUpdateBatch::Instance().Release();
    if (s.luaEnv) {
        try {
            s.luaEnv->Dispose();
        } catch (const std::logic_error& e) {
            // Native code kept a reference it should have let go of: a bug
            // of that holder. The environment goes anyway (its references
            // turn inert), so a reset still ends with a fresh one.
            engine::Log::Error(std::string("CSLuaBridge.Dispose: ") + e.what());
        }
        s.luaEnv.reset();
    }
}

// As the very first call this builds two environments: FirstUse in Dispose makes one, which is
// torn down at once, and Init makes the next, so bootstrapRuns() gives 2.
void CSLuaBridge::ReStart() {
    Dispose();
    Init();
}

lua::LuaEnv* CSLuaBridge::luaEnv() {
    FirstUse();
    return S().luaEnv.get();
}

const lua::LuaFunction& CSLuaBridge::NewLuaComponent() {
    FirstUse();
    return S().newLuaComponent;
}

const lua::LuaFunction& CSLuaBridge::GetComponentName() {
    FirstUse();
    return S().getComponentName;
}

const lua::LuaFunction& CSLuaBridge::IsKindOf() {
    FirstUse();
    return S().isKindOf;
}

lua::LuaTable CSLuaBridge::CallNewLuaComponent(const std::string& luaScriptName, engine::Object* compObj) {
    const auto& fn = NewLuaComponent();
    if (!fn.valid()) return {};
    auto result = fn.Call<lua::LuaRef>(luaScriptName, compObj);
    // Anything but a table, nil included, becomes an empty LuaTable.
    if (result.type() != LUA_TTABLE) return {};
    return lua::LuaTable(std::move(result));
}

std::string CSLuaBridge::CallGetCompName(const std::string& className) {
    const auto& fn = GetComponentName();
    if (!fn.valid()) return {};
    auto name = fn.Call<std::optional<std::string>>(className);
    // A nil answer from the script becomes an empty string.
    return name.value_or(std::string());
}

bool CSLuaBridge::CallIsKindOf(const lua::LuaTable& self, const std::string& className) {
    const auto& fn = IsKindOf();
    if (!fn.valid()) return false;
    return fn.Call<bool>(self, className);
}

// Does not go through FirstUse, so asking starts nothing. The count rises just before the script
// runs, so a run that fails is counted too.
int CSLuaBridge::bootstrapRuns() { return S().bootstrapRuns; }

}  // namespace ardel
