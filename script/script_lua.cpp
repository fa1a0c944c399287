// Script bindings of the script host: Common, Kiv.Log, SingletonManager,
// CSLuaEnvComponent, LuaComponent, LuaStateMachineComp, SceneNodeLuaCompExt.
#include <lua.hpp>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "bridge/engine_classes_lua.h"
#include "bridge/scalar.h"
#include "core/common_utils.h"
#include "engine/scene/engine.h"
#include "core/common.h"
#include "script/cs_lua_bridge.h"
#include "script/cs_lua_env_component.h"
#include "core/kiv_log.h"
#include "script/lua_component.h"
#include "script/lua_state_machine_comp.h"
#include "script/scene_node_lua_comp_ext.h"
#include "core/singleton.h"

namespace ardel {

namespace {

// Empty types that exist only as the template argument of Class<>: the script classes "Common" and
// "Kiv.Log" below have static members only, so neither type is ever instantiated here.
struct CommonStatics {};
struct KivLogStatics {};

// Lua values for the {0} placeholders: nil, booleans, numbers (whole
// numbers print without a fraction), strings; anything else by tostring.
Kiv::LogArgs ArgsFrom(lua_State* L, int idx) {
    // A missing or nil list gives nullopt, which stays distinct from an empty table: that one
    // yields a list with no values.
    if (lua_isnoneornil(L, idx)) return std::nullopt;
    if (!lua_istable(L, idx)) {
        std::vector<Kiv::LogArg> one;
        one.emplace_back(lua_tostring(L, idx) ? std::string(lua_tostring(L, idx)) : std::string(luaL_typename(L, idx)));
        return one;
    }
    std::vector<Kiv::LogArg> out;
    auto n = static_cast<int>(lua_objlen(L, idx));
    // Each turn must leave the stack as it found it: lua_rawgeti pushes one value and the last pop
    // removes it. The raw read also bypasses an __index metamethod on the list.
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, i);
        if (auto scalar = lua::ToScalar(L, -1)) {
            out.push_back(std::move(*scalar));
        } else {
            // With the function pushed on top, the value itself sits at -2. Going through the
            // global tostring honours a __tostring metamethod, and lua_call is unprotected, so an
            // error raised in there is not stopped here. The call consumes both the function and
            // the copy, which leaves just the result for the inner pop.
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, -2);
            lua_call(L, 1, 1);
            out.emplace_back(std::string(lua_tostring(L, -1) ? lua_tostring(L, -1) : ""));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    return out;
}

// An optional text argument, numbers converted as luaL_optstring does.
std::string OptText(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::string();
    // Only strings and numbers count as text; a boolean or a table is refused instead of being
    // logged as something vague.
    if (lua_type(L, idx) != LUA_TSTRING && lua_type(L, idx) != LUA_TNUMBER) lua::detail::ThrowArg(L, idx, "string");
    // lua_tolstring turns a number into a string in its own stack slot, so 7 becomes "7". Building
    // the result from the length and not from the terminator keeps zero bytes inside the text.
    std::size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    return std::string(s, n);
}

// Kiv.Log.Info(message, module[, obj]) or Kiv.Log.Info(module, format, {args}).
template <int Level>
int KivLogCall(lua_State* L) {
    std::string a = OptText(L, 1);
    std::string b = OptText(L, 2);
    // The type of the third argument alone picks the form. Info("net", "{0} of {1}", {2, 5})
    // reaches Kiv::Log::Info with module "net", the format and two values. With a third argument
    // that is not a table, the first two go on as message and module and the third is not passed
    // on, so a table is always read as the value list.
    if (lua_gettop(L) >= 3 && lua_istable(L, 3)) {
        auto args = ArgsFrom(L, 3);
        // Level is fixed at compile time by the bindings below (1 to 4), and whatever is not 1, 2
        // or 3 ends up as an error.
        switch (Level) {
            case 1: Kiv::Log::Debug(a, b, args); break;
            case 2: Kiv::Log::Info(a, b, args); break;
            case 3: Kiv::Log::Waring(a, b, args); break;
            default: Kiv::Log::Error(a, b, args); break;
        }
    } else {
        switch (Level) {
            case 1: Kiv::Log::Debug(a, b); break;
            case 2: Kiv::Log::Info(a, b); break;
            case 3: Kiv::Log::Waring(a, b); break;
            default: Kiv::Log::Error(a, b); break;
        }
    }
    return 0;
}

// What a script hands YieldAndCallback: nil (next frame), seconds (or a
// CS.WaitForSeconds),
// "EndOfFrame", a coroutine or a function (run as a coroutine frame task).
LuaWait WaitFrom(lua_State* L, int idx) {
    // Left untouched for nil or no argument, so the default-constructed LuaWait is what stands for
    // the next frame. idx must be an absolute index, because the function case pushes a thread
    // before it reads idx again.
    LuaWait w;
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: break;
        // The switch goes by the real type and does not convert, so the string "2" is not taken as
        // two seconds: it lands in the string case and throws.
        case LUA_TNUMBER:
            w.kind = LuaWait::Kind::Seconds;
            w.seconds = lua_tonumber(L, idx);
            break;
        case LUA_TSTRING:
            if (std::string(lua_tostring(L, idx)) != "EndOfFrame") {
                throw std::invalid_argument("YieldAndCallback: unknown wait '" + std::string(lua_tostring(L, idx)) + "'");
            }
            w.kind = LuaWait::Kind::EndOfFrame;
            break;
        case LUA_TTHREAD:
            w.kind = LuaWait::Kind::Coroutine;
            w.coroutine = lua::LuaRef(L, idx);
            break;
        case LUA_TFUNCTION: {
            // lua_newthread leaves the thread on L; the function is copied above it and moved to
            // the thread's own stack, where a first resume expects it. That puts the thread back
            // at -1 for the LuaRef, which has to be taken before the pop drops the thread from the
            // stack.
            lua_State* co = lua_newthread(L);
            lua_pushvalue(L, idx);
            lua_xmove(L, co, 1);
            w.kind = LuaWait::Kind::Coroutine;
            w.coroutine = lua::LuaRef(L, -1);
            lua_pop(L, 1);
            break;
        }
        case LUA_TUSERDATA:
            // A userdata of another type falls through to the same error as a table or a boolean,
            // for example "cannot wait for a userdata".
            if (lua::Stack<engine::wait::Seconds>::is(L, idx)) {
                w.kind = LuaWait::Kind::Seconds;
                w.seconds = lua::Stack<engine::wait::Seconds>::get(L, idx).seconds;
                break;
            }
            [[fallthrough]];
        default: throw std::invalid_argument(std::string("YieldAndCallback: cannot wait for a ") + luaL_typename(L, idx));
    }
    return w;
}

// Bound as the script method YieldAndCallback: it translates the script's value into a LuaWait and
// hands that to the member function of the same name, so the component itself never has to look at
// the Lua stack for it.
void YieldAndCallback(LuaComponent& self, const lua::LuaRef& toYield, lua::LuaFunction callback) {
    LuaWait w;
    // A reference without a Lua state has nothing to push, so the wait stays at its default, the
    // same result WaitFrom gives for nil.
    if (lua_State* L = toYield.state()) {
        toYield.Push(L);
        try {
            w = WaitFrom(L, lua_gettop(L));
        } catch (...) {
            // WaitFrom throws on values it cannot wait for; the pushed copy has to come off on
            // that path too, or the stack would stay one slot higher.
            lua_pop(L, 1);
            throw;
        }
        lua_pop(L, 1);
    }
    self.YieldAndCallback(std::move(w), std::move(callback));
}

}  // namespace

// Binds the script host's classes. Params names the parameters of the member bound just before it,
// so it must directly follow that member; the ApiNames test fails for a typed parameter left
// without a name. Functions that read the Lua stack themselves have no typed parameters and
// describe their calls with Forms instead.
void RegisterScriptBindings() {
    using lua::Class;
    using engine::SceneObject;

    Class<Common::ParsedUrl>("ParsedUrl")
        .Field("OriginalString", &Common::ParsedUrl::OriginalString)
        .Field("Scheme", &Common::ParsedUrl::Scheme)
        .Field("UserInfo", &Common::ParsedUrl::UserInfo)
        .Field("Host", &Common::ParsedUrl::Host)
        .Field("Port", &Common::ParsedUrl::Port)
        .Field("IsDefaultPort", &Common::ParsedUrl::IsDefaultPort)
        .Field("AbsolutePath", &Common::ParsedUrl::AbsolutePath)
        .Field("Query", &Common::ParsedUrl::Query)
        .Field("Fragment", &Common::ParsedUrl::Fragment)
        .Field("PathAndQuery", &Common::ParsedUrl::PathAndQuery);

    Class<CommonStatics>("Common")
        .Static("GetPathAndQueryFromURL", [](const std::string& url) { return Common::GetPathAndQueryFromURL(url); })
        .Params("url")
        .Static("AddArdelNode", [](const std::string& objName, const std::string& compName) {
            return Common::AddArdelNode(objName, compName);
        })
        .Params("objName, compName")
        .Static("AddSceneNode", [](const std::string& objName, const std::string& compName) {
            return Common::AddSceneNode(objName, compName);
        })
        .Params("objName, compName")
        .Static("RemoveBOMRetByte", [](std::optional<std::string> b) {
            // The optional lets nil through to the C++ function as nullopt. The view borrows its
            // bytes from b, which lives until this call returns.
            return Common::RemoveBOMRetByte(b ? std::optional<std::string_view>(*b) : std::nullopt);
        })
        .Params("b")
        .Static("RemoveBOMRetString", [](std::optional<std::string> b) {
            return Common::RemoveBOMRetString(b ? std::optional<std::string_view>(*b) : std::nullopt);
        })
        .Params("b")
        .Static("GetBytesUTF8", [](const std::string& s) { return Common::GetBytesUTF8(s); })
        .Params("s")
        .Static("URLBase64Encode", [](const std::string& s) { return Common::URLBase64Encode(s); })
        .Params("s")
        .Static("URLBase64Decode", [](const std::string& s) { return Common::URLBase64Decode(s); })
        .Params("s");

    // Each level has two forms: a message with its module, or a module with
    // a composite format ({0}, {1}) and the list of its values.
    const std::vector<std::string> logForms = {"message: string, module: string, theObject?: any",
                                               "module: string, format: string, args: any[]"};
    // KivLogCall reads the stack itself, so the signatures shown to users come from logForms and
    // must be kept in step with it by hand.
    Class<KivLogStatics>("Kiv.Log")
        .Static("Debug", &KivLogCall<1>).Forms(logForms)
        .Static("Info", &KivLogCall<2>).Forms(logForms)
        .Static("Waring", &KivLogCall<3>).Forms(logForms)
        .Static("Error", &KivLogCall<4>).Forms(logForms)
        .StaticProperty("logLevel", [] { return Kiv::Log::logLevel; }, [](int level) { Kiv::Log::logLevel = level; });

    Class<SingletonManager>("SingletonManager")
        .Static("RegSingleton", [](std::function<void()> fun) {
            // Refused at registration, where the script's mistake is made; an empty std::function
            // would otherwise throw only when it is called.
            if (!fun) throw std::invalid_argument("RegSingleton: a function is needed");
            SingletonManager::RegSingleton(std::move(fun));
        })
        .Params("fun!")
        .Static("DestroyAllSingleton", [] { SingletonManager::DestroyAllSingleton(); });

    Class<CSLuaEnvComponent>("CSLuaEnvComponent")
        .Base<engine::Component>()
        .Static("Create", [] { return CSLuaEnvComponent::Create(); })
        .Method<&CSLuaEnvComponent::ResetLuaEnvAndLoadScene>("ResetLuaEnvAndLoadScene")
        .Params("scene, param")
        .Field("param", &CSLuaEnvComponent::param)
        .StaticProperty("gcInterval", [] { return CSLuaEnvComponent::gcInterval; },
                        [](float v) { CSLuaEnvComponent::gcInterval = v; });

    // luaScriptName has a getter only, so scripts cannot rename a component. Reading luaScriptObj
    // hands out a clone of the component's handle, and writing it goes through SetLuaScriptObj,
    // not straight into a field.
    Class<LuaComponent>("LuaComponent")
        .Base<engine::Component>()
        .Property("luaScriptName", [](const LuaComponent& c) { return c.luaScriptName; })
        .Property("scriptName", &LuaComponent::scriptName)
        .Property("luaScriptObj", [](const LuaComponent& c) { return c.luaScriptObj().Clone(); },
                  [](LuaComponent& c, lua::LuaTable t) { c.SetLuaScriptObj(std::move(t)); })
        .Property("csCompObj", &LuaComponent::csCompObj, &LuaComponent::SetCsCompObj)
        .Method<&LuaComponent::IsKindOf>("IsKindOf")
        .Params("luaScriptObj, className")
        .Method<&LuaComponent::Dispose>("Dispose")
        .Method("YieldAndCallback", &YieldAndCallback)
        .Params("toYield, callback");

    // Unlike LuaComponent, the setter here assigns the field directly, with no further step.
    Class<LuaStateMachineComp>("LuaStateMachineComp")
        .Base<engine::Object>()
        .Property("luaScriptName", [](const LuaStateMachineComp& c) { return c.luaScriptName; })
        .Property("luaScriptObj", [](const LuaStateMachineComp& c) { return c.luaScriptObj.Clone(); },
                  [](LuaStateMachineComp& c, lua::LuaTable t) { c.luaScriptObj = std::move(t); });

    // The lambdas pick the overloads that return the script's table: the templates of the same
    // name in the header need an explicit T and give a C++ component pointer. GetAnimationState
    // goes through AnimationStateRef, so scripts do not receive the raw pointer the header's
    // version returns.
    Class<SceneNodeLuaCompExt>("SceneNodeLuaCompExt")
        .Static("AddComponentLua", [](SceneObject* go, const std::string& name) {
            return SceneNodeLuaCompExt::AddComponentLua(go, name);
        })
        .Params("go, name")
        .Static("GetComponentLua", [](SceneObject* go, const std::string& name) {
            return SceneNodeLuaCompExt::GetComponentLua(go, name);
        })
        .Params("go, name")
        .Static("RemoveComponentLua", [](SceneObject* go, const std::string& name) {
            SceneNodeLuaCompExt::RemoveComponentLua(go, name);
        })
        .Params("go, name")
        .Static("isNull", &lua::IsNullFunction)
        .Static("GetAnimationState", [](engine::Animation* ani, const std::string& name) {
            return lua::AnimationStateRef::Of(ani, name);
        })
        .Params("ani, name")
        .Static("PlayFullScreenMovie", [](const std::string& path, const engine::Color& color, int control, int scaling) {
            return SceneNodeLuaCompExt::PlayFullScreenMovie(path, color, control, scaling);
        })
        .Params("path, color, control, scaling");

    // Only Init: a script runs inside the environment, so it can never be the
    // one to dispose of it (CSLuaEnvComponent.ResetLuaEnvAndLoadScene does
    // that at the end of the frame, outside every script call).
    Class<CSLuaBridge>("CSLuaBridge").Static("Init", [] { CSLuaBridge::Init(); });
}

}  // namespace ardel
