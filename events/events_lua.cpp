// Script bindings of the event actions and the emitter.
//
// Scripts make untyped event actions of 0 to 4 arguments
// (CS.EventAction0() ... CS.EventAction4()) and subscribe Lua functions,
// optionally bound to a target table: action:On(fn[, target]). A Lua function
// does not tell which of the emitter's listener shapes it is, so the
// emitter's binding takes the shape by name:
// emitter:On(name, "int", fn[, target]) with "void", "int", "string",
// "params", "sceneObject" or "json".
#include <lua.hpp>

#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "bridge/binding.h"
#include "bridge/lua_ref.h"
#include "bridge/scalar.h"
#include "events/event_action.h"
#include "events/event_center.h"
#include "events/event_emitter.h"
#include "events/event_params.h"

namespace ardel {

namespace {

using V = EventValue;

// Lua value <-> event value: scalars and strings as themselves, anything else
// (tables, functions, userdata) by reference in the object slot.
V ToValue(lua_State* L, int idx) {
    if (auto scalar = lua::ToScalar(L, idx)) {
        return std::visit(
            [](auto& v) -> V {
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) {
                    return V();
                } else {
                    return V(std::move(v));
                }
            },
            *scalar);
    }
    return V(std::make_shared<lua::LuaRef>(L, idx, lua::kCallback));
}

nlohmann::json JsonFrom(lua_State* L, int idx, int depth = 0);

void PushJson(lua_State* L, const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: lua_pushnil(L); break;
        case nlohmann::json::value_t::boolean: lua_pushboolean(L, j.get<bool>()); break;
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: lua_pushnumber(L, j.get<double>()); break;
        case nlohmann::json::value_t::string: {
            const auto& s = j.get_ref<const std::string&>();
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case nlohmann::json::value_t::array: {
            lua_createtable(L, static_cast<int>(j.size()), 0);
            int i = 0;
            for (const auto& e : j) {
                PushJson(L, e);
                lua_rawseti(L, -2, ++i);
            }
            break;
        }
        default: {
            lua_createtable(L, 0, static_cast<int>(j.size()));
            for (const auto& [k, e] : j.items()) {
                PushJson(L, e);
                lua_setfield(L, -2, k.c_str());
            }
        }
    }
}

nlohmann::json JsonFrom(lua_State* L, int idx, int depth) {
    if (depth > 64) throw std::invalid_argument("json: nesting too deep (a cycle?)");
    idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    if (auto scalar = lua::ToScalar(L, idx)) {
        return std::visit(
            [](auto& v) -> nlohmann::json {
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) {
                    return nullptr;
                } else {
                    return std::move(v);
                }
            },
            *scalar);
    }
    switch (lua_type(L, idx)) {
        case LUA_TTABLE: {
            auto n = lua_objlen(L, idx);
            if (n > 0) {
                nlohmann::json arr = nlohmann::json::array();
                for (std::size_t i = 1; i <= n; ++i) {
                    lua_rawgeti(L, idx, static_cast<int>(i));
                    arr.push_back(JsonFrom(L, -1, depth + 1));
                    lua_pop(L, 1);
                }
                return arr;
            }
            nlohmann::json obj = nlohmann::json::object();
            lua_pushnil(L);
            while (lua_next(L, idx) != 0) {
                if (lua_type(L, -2) != LUA_TSTRING) {
                    lua_pop(L, 2);
                    throw std::invalid_argument("json: object keys must be strings");
                }
                obj[lua_tostring(L, -2)] = JsonFrom(L, -1, depth + 1);
                lua_pop(L, 1);
            }
            return obj;
        }
        default: throw std::invalid_argument(std::string("json: cannot encode a ") + luaL_typename(L, idx));
    }
}

void PushValue(lua_State* L, const V& v) {
    switch (v.kind()) {
        case V::Kind::Nil: lua_pushnil(L); break;
        case V::Kind::Bool: lua_pushboolean(L, *v.AsBool()); break;
        case V::Kind::Integer: lua_pushnumber(L, static_cast<lua_Number>(*v.AsInteger())); break;
        case V::Kind::Number: lua_pushnumber(L, *v.AsNumber()); break;
        case V::Kind::String: lua_pushlstring(L, v.AsString()->data(), v.AsString()->size()); break;
        case V::Kind::Object:
            if (auto ref = v.AsObject<lua::LuaRef>()) {
                ref->Push(L);
            } else if (auto params = v.AsObject<EventParams>()) {
                lua::Push(L, params);
            } else if (auto json = v.AsObject<nlohmann::json>()) {
                PushJson(L, *json);
            } else if (auto obj = v.AsObject<SceneObject>()) {
                lua::Push(L, obj->get());
            } else {
                lua_pushnil(L);
            }
            break;
    }
}

void Push(lua_State* L, const std::shared_ptr<EventParams>& p) { lua::Push(L, p); }
void Push(lua_State* L, int v) { lua_pushnumber(L, v); }
void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
void Push(lua_State* L, const SceneObject& v) { lua::Push(L, v.get()); }
void Push(lua_State* L, const nlohmann::json& v) { PushJson(L, v); }
void Push(lua_State* L, const V& v) { PushValue(L, v); }

// A Lua function (optionally bound to a target) as a listener of shape Args.
// Its identity is (target, function), so removal by function or by target works.
// nil is the empty listener: subscribing or removing it changes nothing.
template <class... Args>
Listener<Args...> ScriptListener(lua_State* L, int fnIdx, int targetIdx) {
    if (lua_isnoneornil(L, fnIdx)) return Listener<Args...>();
    if (lua_type(L, fnIdx) != LUA_TFUNCTION) lua::detail::ThrowArg(L, fnIdx, "function");
    auto fn = std::make_shared<lua::LuaFunction>(L, fnIdx, lua::kCallback);
    std::shared_ptr<lua::LuaRef> target;
    if (!lua_isnoneornil(L, targetIdx)) target = std::make_shared<lua::LuaRef>(L, targetIdx, lua::kCallback);
    ListenerIdentity id{target ? target->pointer() : nullptr, fn->pointer(), fn->scope()};
    auto call = [fn, target](events::Param<Args>... args) {
        lua_State* S = fn->state();
        if (!S) return;  // its environment let go of it: never called again
        fn->Push(S);
        int n = 0;
        if (target) {
            target->Push(S);
            ++n;
        }
        (Push(S, args), ...);
        n += static_cast<int>(sizeof...(Args));
        lua::detail::ProtectedCall(S, n, 0);
    };
    return Listener<Args...>(std::move(call), id);
}

template <class... Args>
using ScriptAction = EventAction<Args...>;

template <class... Args>
std::vector<V> ArgsFrom(lua_State* L, int first) {
    std::vector<V> out;
    int top = lua_gettop(L);
    for (int i = first; i <= top; ++i) out.push_back(ToValue(L, i));
    return out;
}

// A text argument, numbers converted as luaL_checkstring does.
std::string TextArg(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TSTRING && lua_type(L, idx) != LUA_TNUMBER) lua::detail::ThrowArg(L, idx, "string");
    std::size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    return std::string(s, n);
}

template <class A, void (A::*Op)(const typename A::ListenerType&), class... Args>
int Subscribe(lua_State* L) {
    (lua::Stack<A>::pointer(L, 1)->*Op)(ScriptListener<Args...>(L, 2, 3));
    return 0;
}

template <class... Args>
void BindAction(const std::string& name) {
    using A = ScriptAction<Args...>;
    // action:On(fn[, target]), Once and RemoveListener share one shape.
    auto on = &Subscribe<A, &A::On, Args...>;
    auto once = &Subscribe<A, &A::Once, Args...>;
    auto remove = &Subscribe<A, &A::RemoveListener, Args...>;
    lua_CFunction emit = [](lua_State* L) {
        auto* self = lua::Stack<A>::pointer(L, 1);
        auto args = ArgsFrom<Args...>(L, 2);
        static_cast<IEventAction*>(self)->Emit(std::span<const V>(args));
        return 0;
    };
    lua::Class<A>(name)
        .template Constructor<>()
        .template Method<&A::RemoveAllListeners>("RemoveAllListeners")
        .Method("RemoveAllListenersByObj", [](A& a, lua::LuaRef target) { a.RemoveAllListenersByObj(target.pointer()); })
        .Params("target")
        .RawMethod("On", on)
        .RawMethod("Once", once)
        .RawMethod("RemoveListener", remove)
        .RawMethod("Emit", emit);
}

// emitter:On(name, shape, fn[, target]) and friends.
enum class Op { On, Once, Remove };

template <Op op>
int EmitterListen(lua_State* L) {
    auto* e = lua::Stack<IEventEmitter>::pointer(L, 1);
    std::string name = TextArg(L, 2);
    std::string shape = TextArg(L, 3);
    auto apply = [&](auto listener) {
        if constexpr (op == Op::On) e->On(name, listener);
        if constexpr (op == Op::Once) e->Once(name, listener);
        if constexpr (op == Op::Remove) e->RemoveListener(name, listener);
    };
    if (shape == "void") {
        apply(ScriptListener<>(L, 4, 5));
    } else if (shape == "int") {
        apply(ScriptListener<int>(L, 4, 5));
    } else if (shape == "string") {
        apply(ScriptListener<std::string>(L, 4, 5));
    } else if (shape == "params") {
        apply(ScriptListener<std::shared_ptr<EventParams>>(L, 4, 5));
    } else if (shape == "sceneObject") {
        apply(ScriptListener<SceneObject>(L, 4, 5));
    } else if (shape == "json") {
        apply(ScriptListener<nlohmann::json>(L, 4, 5));
    } else {
        throw std::invalid_argument("unknown listener shape '" + shape +
                                    "' (void, int, string, params, sceneObject or json)");
    }
    return 0;
}

int EmitterEmit(lua_State* L) {
    auto* e = lua::Stack<IEventEmitter>::pointer(L, 1);
    std::string name = TextArg(L, 2);
    std::vector<V> args;
    auto action = e->Find(name);
    bool json = action && dynamic_cast<EventAction<nlohmann::json>*>(action.get());
    bool object = action && dynamic_cast<EventAction<SceneObject>*>(action.get());
    for (int i = 3; i <= lua_gettop(L); ++i) {
        if (json && lua_istable(L, i)) {
            args.push_back(V::Box(JsonFrom(L, i)));
        } else if (object && lua_isuserdata(L, i)) {
            args.push_back(V::Box(SceneObject(lua::Stack<engine::SceneObject*>::get(L, i))));
        } else if (lua_isuserdata(L, i) && lua::Stack<EventParams>::is(L, i)) {
            args.emplace_back(lua::Stack<std::shared_ptr<EventParams>>::get(L, i));
        } else {
            args.push_back(ToValue(L, i));
        }
    }
    e->Emit(name, args);
    return 0;
}

int ParamsGet(lua_State* L) {
    auto* p = lua::Stack<EventParams>::pointer(L, 1);
    PushValue(L, p->Get(ToValue(L, 2)));
    return 1;
}

int ParamsSet(lua_State* L) {
    auto* p = lua::Stack<EventParams>::pointer(L, 1);
    p->Set(ToValue(L, 2), ToValue(L, 3));
    return 0;
}

}  // namespace

void RegisterEventBindings() {
    BindAction<>("EventAction0");
    BindAction<V>("EventAction1");
    BindAction<V, V>("EventAction2");
    BindAction<V, V, V>("EventAction3");
    BindAction<V, V, V, V>("EventAction4");

    lua::Class<EventParams>("EventParams")
        .Constructor<>()
        .RawMethod("Get", &ParamsGet)
        .RawMethod("Set", &ParamsSet);

    const std::string kListenForm =
        "name: string, shape: string, fn: function, target?: any";
    lua::Class<IEventEmitter>("IEventEmitter")
        .Constructor<>()
        .Method<&IEventEmitter::RemoveAllListeners>("RemoveAllListeners")
        .Params("name")
        .Method("RemoveAllListenersByObj", [](IEventEmitter& e, lua::LuaRef target) {
            e.RemoveAllListenersByObj(target.pointer());
        })
        .Params("target")
        .Method<&IEventEmitter::Clear>("Clear")
        // shape: what the listener is called with ("void", "int", "string",
        // "params", "sceneObject" or "json"); target: the table the function
        // is bound to, passed as its first argument.
        .RawMethod("On", &EmitterListen<Op::On>).Forms({kListenForm})
        .RawMethod("Once", &EmitterListen<Op::Once>).Forms({kListenForm})
        .RawMethod("RemoveListener", &EmitterListen<Op::Remove>).Forms({kListenForm})
        .RawMethod("Emit", &EmitterEmit).Forms({"name: string, ...: any"});

    lua::Class<EventCenter>("EventCenter")
        .Base<IEventEmitter>()
        .Static("GetInstance", [] { return EventCenter::GetInstance(); })
        // Forgets the instance; the next GetInstance makes a fresh, empty one.
        .Static("Destroy", [] { SingletonBase<EventCenter>::Destroy(); });
}

}  // namespace ardel
