#pragma once
// Script functions in the single-valued callback fields of the UI toolkit's
// components. A field set from a script reads back as the same function;
// nil clears it; a field set by native code reads as nil. The function is
// held as a callback, so an environment reset lets go of it by itself.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <lua.hpp>

#include "bridge/lua_ref.h"

namespace ardel::ui::lua_glue {

template <class R, class... Args>
struct ScriptFn {
    std::shared_ptr<lua::LuaFunction> fn;
    R operator()(Args... args) const {
        if constexpr (std::is_same_v<R, std::string>) {
            // A script answering nil means no text.
            return fn->template Call<std::optional<std::string>>(args...).value_or(std::string());
        } else {
            return fn->template Call<R>(args...);
        }
    }
};

// nil: an empty function; a function: a handler calling it; anything else is an error.
template <class R, class... Args>
std::function<R(Args...)> FromScript(lua::LuaRef value, const char* field) {
    if (value.type() == LUA_TNIL) return {};
    if (value.type() != LUA_TFUNCTION) throw std::invalid_argument(std::string(field) + " takes a function or nil");
    auto fn = std::make_shared<lua::LuaFunction>(std::move(value));
    fn->MakeCallback();
    return ScriptFn<R, Args...>{std::move(fn)};
}

template <class R, class... Args>
lua::LuaRef ToScript(const std::function<R(Args...)>& handler) {
    const auto* s = handler.template target<ScriptFn<R, Args...>>();
    if (!s || !s->fn || s->fn->released()) return {};
    return s->fn->Clone();
}

// A getter and a setter over a std::function member M of C, for Class::Property.
template <class C, class R, class... Args>
auto HandlerProperty(std::function<R(Args...)> C::*member, const char* field) {
    auto get = [member](const C& c) { return ToScript(c.*member); };
    auto set = [member, field](C& c, lua::LuaRef value) { c.*member = FromScript<R, Args...>(std::move(value), field); };
    return std::make_pair(get, set);
}

}  // namespace ardel::ui::lua_glue
