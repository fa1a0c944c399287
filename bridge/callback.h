#pragma once
// Lua functions as native callbacks.
//
// A Lua function (or nil) converts to std::function<R(Args...)>; the
// std::function keeps the function referenced until its last copy goes, or
// until its environment is disposed of: the function is held as a callback
// reference, which the environment lets go of itself. From then on calling
// the std::function does nothing and answers R's default value (or the
// fallback given to ToFunction), so a service holding it needs no step of
// its own for a script reset. Callback<Sig> carries the listener identity
// (target, function) alongside, so event code can find and remove a
// listener added by a script.
#include <functional>
#include <memory>
#include <utility>

#include "bridge/lua_ref.h"
#include "bridge/stack.h"
#include "bridge/type_names.h"

namespace ardel::lua {

// Who listens: the object a listener is bound to (may be null) and the
// function itself. Lua functions use lua_topointer of the function and of
// the table or userdata they are bound to.
struct ListenerIdentity {
    const void* target = nullptr;
    const void* function = nullptr;
    std::uint64_t scope = 0;  // LuaRef::scope of the function
    bool operator==(const ListenerIdentity&) const = default;
};

inline ListenerIdentity IdentityOf(const LuaRef& function, const LuaRef* target = nullptr) {
    return ListenerIdentity{target ? target->pointer() : nullptr, function.pointer(), function.scope()};
}

// Wraps a Lua function as std::function, holding it as a callback; an empty
// ref gives an empty function. Main thread.
template <class R, class... Args>
std::function<R(Args...)> ToFunction(LuaFunction fn) {
    if (!fn.valid()) return {};
    fn.MakeCallback();
    auto shared = std::make_shared<LuaFunction>(std::move(fn));
    return [shared](Args... args) -> R { return shared->template Call<R>(args...); };
}

// The same, answering `whenReleased` once the environment has let go of the
// function (what the caller does for an absent callback, say).
template <class R, class... Args>
std::function<R(Args...)> ToFunction(LuaFunction fn, R whenReleased) {
    if (!fn.valid()) return {};
    fn.MakeCallback();
    auto shared = std::make_shared<LuaFunction>(std::move(fn));
    return [shared, whenReleased](Args... args) -> R {
        if (shared->released()) return whenReleased;
        return shared->template Call<R>(args...);
    };
}

template <class Sig>
struct Callback;

template <class R, class... Args>
struct Callback<R(Args...)> {
    std::function<R(Args...)> fn;
    ListenerIdentity identity;
    explicit operator bool() const { return static_cast<bool>(fn); }
    R operator()(Args... args) const { return fn(std::forward<Args>(args)...); }
};

template <class R, class... Args>
struct TypeName<Callback<R(Args...)>> {
    static std::string get() { return FunctionTypeName<R, Args...>(); }
};

template <class R, class... Args>
struct Stack<std::function<R(Args...)>> {
    static bool is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || lua_isfunction(L, idx); }
    static std::function<R(Args...)> get(lua_State* L, int idx) {
        return ToFunction<R, Args...>(Stack<LuaFunction>::get(L, idx));
    }
};

// A function argument with its identity; no target.
template <class R, class... Args>
struct Stack<Callback<R(Args...)>> {
    static bool is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || lua_isfunction(L, idx); }
    static Callback<R(Args...)> get(lua_State* L, int idx) {
        LuaFunction fn = Stack<LuaFunction>::get(L, idx);
        Callback<R(Args...)> out;
        out.identity = IdentityOf(fn);
        out.fn = ToFunction<R, Args...>(std::move(fn));
        return out;
    }
};

// Binds a Lua function to a target (a script table or userdata): calls
// pass the target first, as a method call would, and the identity names both.
// Both are held as callbacks.
template <class R, class... Args>
Callback<R(Args...)> BindListener(LuaRef target, LuaFunction fn) {
    Callback<R(Args...)> out;
    if (!fn.valid()) return out;
    out.identity = IdentityOf(fn, &target);
    fn.MakeCallback();
    target.MakeCallback();
    auto t = std::make_shared<LuaRef>(std::move(target));
    auto f = std::make_shared<LuaFunction>(std::move(fn));
    out.fn = [t, f](Args... args) -> R { return f->template Call<R>(*t, args...); };
    return out;
}

}  // namespace ardel::lua
