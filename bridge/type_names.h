/*
 * Turns C++ types into the type names used in Lua annotations. TypeNameOf strips const and
 * references, then template specialization picks the rule for what is left. Pointers, shared
 * pointers, handles, optionals, vectors, maps, tuples and functions recurse into the types they
 * hold, so a nested type is spelled from the inside out. Nothing is cached: each call builds its
 * string afresh.
 */
#pragma once
// The Lua-side name of a C++ parameter or result type, for the API listing
// and the editor annotations (`ardel api`). Bound classes are named at the
// time of asking, since a signature may name a class registered after it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "bridge/lua_ref.h"
#include "engine/scene/object.h"

namespace ardel::lua {

struct ClassInfo;
const ClassInfo* FindClass(std::type_index type);
// The registered name of a class info ("Kiv.AudioManager").
const std::string& NameOfClass(const ClassInfo* info);

// Fallback for types with no specialization below. A registered class or enum gives its "CS."
// name, an unregistered enum "integer", the rest "any". typeid needs a class T to be complete
// where get() is instantiated.
template <class T, class Enable = void>
struct TypeName {
    static std::string get() {
        if constexpr (std::is_class_v<T> || std::is_enum_v<T>) {
            if (const ClassInfo* info = FindClass(typeid(T))) return "CS." + NameOfClass(info);
            if constexpr (std::is_enum_v<T>) return "integer";
        }
        return "any";
    }
};

template <class T>
std::string TypeNameOf() {
    return TypeName<std::remove_cvref_t<T>>::get();
}

// The empty name is a signal: FunctionTypeName leaves out the ": R" part when it sees it.
template <>
struct TypeName<void> {
    static std::string get() { return ""; }
};
template <>
struct TypeName<bool> {
    static std::string get() { return "boolean"; }
};
template <class T>
struct TypeName<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string get() { return "integer"; }
};
template <class T>
struct TypeName<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string get() { return "number"; }
};
template <>
struct TypeName<std::string> {
    static std::string get() { return "string"; }
};
template <>
struct TypeName<std::string_view> {
    static std::string get() { return "string"; }
};
// Being a full specialization, this wins over the T* one, which would look through the pointer and
// call char an "integer".
template <>
struct TypeName<const char*> {
    static std::string get() { return "string"; }
};
template <>
struct TypeName<std::nullptr_t> {
    static std::string get() { return "nil"; }
};
template <>
struct TypeName<LuaRef> {
    static std::string get() { return "any"; }
};
template <>
struct TypeName<LuaTable> {
    static std::string get() { return "table"; }
};
template <>
struct TypeName<LuaFunction> {
    static std::string get() { return "function"; }
};
// Only the pointee is named, and TypeNameOf drops its const, so const T* and T* read the same.
// That the value may be null does not show in the name.
template <class T>
struct TypeName<T*> {
    static std::string get() { return TypeNameOf<T>(); }
};
template <class T>
struct TypeName<std::shared_ptr<T>> {
    static std::string get() { return TypeNameOf<T>(); }
};
template <class T>
struct TypeName<engine::Handle<T>> {
    static std::string get() { return TypeNameOf<T>(); }
};
template <class T>
struct TypeName<std::optional<T>> {
    static std::string get() { return TypeNameOf<T>() + "?"; }
};
template <class T>
struct TypeName<std::vector<T>> {
    static std::string get() {
        std::string inner = TypeNameOf<T>();
        // The suffix must bind to the whole element: optional<int> gives "(integer?)[]", a list of
        // optional integers, where "integer?[]" would be unclear. A space marks a composite such
        // as "table<string, integer>" or "fun(a1: integer)".
        if (inner.ends_with("?") || inner.find(' ') != std::string::npos) inner = "(" + inner + ")";
        return inner + "[]";
    }
};
// Matches string keys only; a map with another key type goes to the fallback.
template <class T>
struct TypeName<std::map<std::string, T>> {
    static std::string get() { return "table<string, " + TypeNameOf<T>() + ">"; }
};

// "a, b" for a list of types (a multiple result, a parameter list).
template <class... T>
std::vector<std::string> TypeNamesOf() {
    return {TypeNameOf<T>()...};
}

template <class... T>
struct TypeName<std::tuple<T...>> {
    static std::string get() {
        std::string out;
        for (const auto& n : TypeNamesOf<T...>()) out += (out.empty() ? "" : ", ") + n;
        return out;
    }
};

// fun(a1: A, a2: B): R
template <class R, class... A>
std::string FunctionTypeName() {
    std::string out = "fun(";
    int i = 0;
    for (const auto& n : TypeNamesOf<A...>()) {
        // The test sees the old i and the name uses the new one: the first parameter gets no comma
        // and becomes a1, the second a comma and a2. So bool(int, const std::string&) gives
        // "fun(a1: integer, a2: string): boolean".
        if (i++) out += ", ";
        out += "a" + std::to_string(i) + ": " + n;
    }
    out += ")";
    if (auto r = TypeNameOf<R>(); !r.empty()) out += ": " + r;
    return out;
}

template <class R, class... A>
struct TypeName<std::function<R(A...)>> {
    static std::string get() { return FunctionTypeName<R, A...>(); }
};

// The parameter types of a signature, as a tuple.
template <class Tuple>
struct TupleTypeNames;
template <class... A>
struct TupleTypeNames<std::tuple<A...>> {
    static std::vector<std::string> get() { return TypeNamesOf<A...>(); }
};

}  // namespace ardel::lua
