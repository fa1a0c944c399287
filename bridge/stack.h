#pragma once
// Conversions between C++ values and the Lua stack.
//
//   bool                    boolean
//   integers, enums         number (refused when out of range for the type)
//   float, double           number
//   std::string(_view)      string (binary-safe)
//   std::optional<T>        nil or T
//   std::vector<T>          list table (1-based)
//   std::map<std::string,T> table with string keys
//   LuaRef/LuaTable/LuaFunction  the value itself
//   engine::Handle<T>, T*,  userdata over the object's weak handle (T an engine object);
//   std::shared_ptr<T>      an asset's userdata also holds the asset itself
//   bound plain classes     userdata owning a std::shared_ptr<T>; small
//                           trivially copyable ones (vectors, colours, rects)
//                           are held inside the userdata itself, so making one
//                           allocates nothing on the C++ side
//
// Ownership at the boundary: scene objects and components are held weakly
// (destroyed reads as destroyed); assets (engine::Asset) strongly, whatever
// form a binding returns them in, so an asset a script holds is in use.
//
// Stack<T>::get throws ArgError on a mismatch; the binding layer turns it
// into a "bad argument" Lua error outside every C++ scope.
#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "bridge/lua_ref.h"
#include "engine/scene/object.h"

namespace ardel::lua {

struct ClassInfo;

// The binding of C++ type T, once it is registered (see binding.h).
template <class T>
struct ClassSlot {
    static inline const ClassInfo* info = nullptr;
};

// Runs the registration of every binding if it is still to come (binding.h:
// SetRegistrar); a no-op once it ran.
void EnsureRegistered();

// T's binding, registering the bindings first when they are still to come.
template <class T>
inline const ClassInfo* BoundInfo() {
    const ClassInfo* info = ClassSlot<T>::info;
    if (!info) [[unlikely]] {
        EnsureRegistered();
        info = ClassSlot<T>::info;
    }
    return info;
}

// A value on the stack is not what a conversion expected.
class ArgError : public std::runtime_error {
public:
    ArgError(int index, std::string expected, std::string got)
        : std::runtime_error(expected + " expected, got " + got),
          m_index(index), m_expected(std::move(expected)), m_got(std::move(got)) {}
    int index() const { return m_index; }
    const std::string& expected() const { return m_expected; }
    const std::string& got() const { return m_got; }

private:
    int m_index;
    std::string m_expected;
    std::string m_got;
};

namespace detail {

inline int AbsIndex(lua_State* L, int idx) {
    return (idx > 0 || idx <= LUA_REGISTRYINDEX) ? idx : lua_gettop(L) + idx + 1;
}

// Type name of the value at idx for messages (bound classes by full name).
std::string TypeNameAt(lua_State* L, int idx);

[[noreturn]] inline void ThrowArg(lua_State* L, int idx, std::string expected) {
    throw ArgError(AbsIndex(L, idx), std::move(expected), TypeNameAt(L, idx));
}

inline constexpr std::uint64_t kBoxMagic = 0x6172'6465'6c42'6f78ull;

// The userdata every bound object lives in. `cls` comes first: the lean call
// path recognises a box of the expected class by that pointer alone.
struct Box {
    const ClassInfo* cls = nullptr;
    std::uint64_t magic = kBoxMagic;
    void* raw = nullptr;                              // plain object, as cls's type
    std::shared_ptr<void> owner;                      // plain object; an asset (with control)
    std::shared_ptr<engine::ObjectControl> control;   // engine object
};

// Our box at idx, or null for anything else.
Box* ToBox(lua_State* L, int idx);
bool IsA(const ClassInfo* cls, const ClassInfo* base);
// The plain object in box as `target` (walking base casts), null if it is not one.
void* CastPlain(const Box* box, const ClassInfo* target);
void PushPlain(lua_State* L, const ClassInfo* cls, std::shared_ptr<void> owner, void* raw);
// Pushes a box of class cls with `size` bytes of room after it for the value
// itself (at most kInlineBytes, aligned as Box is); answers that room.
inline constexpr std::size_t kInlineBytes = 64;
void* PushInline(lua_State* L, const ClassInfo* cls, std::size_t size);
template <class T>
inline constexpr bool kInlineValue = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> &&
                                     sizeof(T) <= kInlineBytes && alignof(T) <= alignof(Box) &&
                                     !std::is_base_of_v<engine::Object, T>;
// Pushes the userdata of an engine object (the same one while it lives);
// nil for null or destroyed objects. `staticCls` is used when the dynamic
// type is not bound. The one way engine objects reach Lua: an asset's
// userdata holds a std::shared_ptr to it (throws std::logic_error for an
// asset no std::shared_ptr owns), any other object's only its weak handle.
void PushEngine(lua_State* L, engine::Object* object, const ClassInfo* staticCls);
// True when idx holds an engine object that is a T (a destroyed object
// still counts as its class when overloads are picked).
template <class T>
bool IsEngineAt(lua_State* L, int idx, const ClassInfo* cls) {
    const Box* box = ToBox(L, idx);
    if (!box || !box->control) return false;
    if (!box->control->object) return IsA(box->cls, cls);
    return dynamic_cast<T*>(box->control->object) != nullptr;
}
std::string ClassName(const ClassInfo* cls);

// Like luaL_checknumber (numeric strings convert), in one API call when the
// value is a non-zero number.
inline lua_Number ToNumber(lua_State* L, int idx) {
    const lua_Number d = lua_tonumber(L, idx);
    if (d == 0 && !lua_isnumber(L, idx)) ThrowArg(L, idx, "number");
    return d;
}

template <class I>
I ToInteger(lua_State* L, int idx) {
    const double d = std::trunc(ToNumber(L, idx));
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    const double hi = std::ldexp(1.0, std::numeric_limits<I>::digits);
    if (!(d >= lo && d < hi)) ThrowArg(L, idx, "number in integer range");
    return static_cast<I>(d);
}

}  // namespace detail

// Primary template: bound plain classes, copied in and out.
template <class T, class Enable = void>
struct Stack {
    static_assert(std::is_class_v<T>, "no Lua conversion for this type");
    static constexpr bool kBound = true;
    static bool is(lua_State* L, int idx) {
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            return detail::IsEngineAt<T>(L, idx, BoundInfo<T>());
        } else {
            const detail::Box* box = detail::ToBox(L, idx);
            return box && detail::CastPlain(box, BoundInfo<T>());
        }
    }
    static T* pointer(lua_State* L, int idx) {
        const detail::Box* box = detail::ToBox(L, idx);
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            engine::Object* obj = box && box->control ? box->control->object : nullptr;
            T* typed = obj ? dynamic_cast<T*>(obj) : nullptr;
            if (!typed) {
                detail::ThrowArg(L, idx, box && box->control && !obj ? std::string("live object")
                                                                      : detail::ClassName(BoundInfo<T>()));
            }
            return typed;
        } else {
            void* p = box ? detail::CastPlain(box, BoundInfo<T>()) : nullptr;
            if (!p) detail::ThrowArg(L, idx, detail::ClassName(BoundInfo<T>()));
            return static_cast<T*>(p);
        }
    }
    static T get(lua_State* L, int idx) { return *pointer(L, idx); }
    static int push(lua_State* L, const T& value) {
        if (!BoundInfo<T>()) throw std::logic_error("pushing a value of an unbound class");
        if constexpr (detail::kInlineValue<T>) {
            new (detail::PushInline(L, BoundInfo<T>(), sizeof(T))) T(value);
        } else {
            auto owned = std::make_shared<T>(value);
            void* raw = owned.get();
            detail::PushPlain(L, BoundInfo<T>(), std::move(owned), raw);
        }
        return 1;
    }
};

template <class T>
struct Stack<std::shared_ptr<T>, std::enable_if_t<!std::is_base_of_v<engine::Object, T>>> {
    static bool is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Stack<T>::is(L, idx); }
    static std::shared_ptr<T> get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        T* p = Stack<T>::pointer(L, idx);
        const std::shared_ptr<void>& owner = detail::ToBox(L, idx)->owner;
        // A value held inside its userdata has no owner to share: a copy.
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (!owner) return std::make_shared<T>(*p);
        }
        // Shares ownership with the userdata.
        return std::shared_ptr<T>(owner, p);
    }
    static int push(lua_State* L, const std::shared_ptr<T>& value) {
        if (!value) {
            lua_pushnil(L);
            return 1;
        }
        if (!BoundInfo<T>()) throw std::logic_error("pushing a value of an unbound class");
        detail::PushPlain(L, BoundInfo<T>(), value, const_cast<std::remove_const_t<T>*>(value.get()));
        return 1;
    }
};

// Plain bound objects by pointer (arguments only: a raw pointer says nothing
// about ownership, so none is pushed).
template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<engine::Object, T>>> {
    static bool is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Stack<T>::is(L, idx); }
    static T* get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        return Stack<T>::pointer(L, idx);
    }
};

// Assets as shared pointers: pushed like every engine object (the userdata
// holds the asset), taken back sharing the ownership the userdata holds.
// nil and destroyed objects arrive as null, as with Handle<T> and T*.
template <class T>
struct Stack<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<engine::Object, T>>> {
    static bool is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Stack<T>::is(L, idx); }
    static std::shared_ptr<T> get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return nullptr;
        const detail::Box* box = detail::ToBox(L, idx);
        if (!box || !box->control) detail::ThrowArg(L, idx, detail::ClassName(BoundInfo<T>()));
        engine::Object* obj = box->control->object;
        if (!obj) return nullptr;
        T* typed = dynamic_cast<T*>(obj);
        if (!typed) detail::ThrowArg(L, idx, detail::ClassName(BoundInfo<T>()));
        // Scene objects and components are never shared.
        if (!box->owner) detail::ThrowArg(L, idx, "asset");
        return std::shared_ptr<T>(box->owner, typed);
    }
    static int push(lua_State* L, const std::shared_ptr<T>& value) {
        detail::PushEngine(L, value.get(), BoundInfo<T>());
        return 1;
    }
};

template <>
struct Stack<bool> {
    static bool is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
    static bool get(lua_State* L, int idx) {
        if (!is(L, idx)) detail::ThrowArg(L, idx, "boolean");
        return lua_toboolean(L, idx) != 0;
    }
    static int push(lua_State* L, bool v) {
        lua_pushboolean(L, v ? 1 : 0);
        return 1;
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static T get(lua_State* L, int idx) { return detail::ToInteger<T>(L, idx); }
    static int push(lua_State* L, T v) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
        return 1;
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static bool is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static T get(lua_State* L, int idx) { return static_cast<T>(detail::ToInteger<U>(L, idx)); }
    static int push(lua_State* L, T v) {
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<U>(v)));
        return 1;
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static T get(lua_State* L, int idx) { return static_cast<T>(detail::ToNumber(L, idx)); }
    static int push(lua_State* L, T v) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
        return 1;
    }
};

template <>
struct Stack<std::string_view> {
    static bool is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    // Valid while the Lua string stays on the stack.
    static std::string_view get(lua_State* L, int idx) {
        if (!is(L, idx)) detail::ThrowArg(L, idx, "string");
        std::size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        return {s, n};
    }
    static int push(lua_State* L, std::string_view v) {
        lua_pushlstring(L, v.data(), v.size());
        return 1;
    }
};

template <>
struct Stack<std::string> {
    static bool is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
    static std::string get(lua_State* L, int idx) { return std::string(Stack<std::string_view>::get(L, idx)); }
    static int push(lua_State* L, const std::string& v) {
        lua_pushlstring(L, v.data(), v.size());
        return 1;
    }
};

template <>
struct Stack<const char*> {
    static int push(lua_State* L, const char* v) {
        if (v) {
            lua_pushstring(L, v);
        } else {
            lua_pushnil(L);
        }
        return 1;
    }
};

template <std::size_t N>
struct Stack<char[N]> {
    static int push(lua_State* L, const char (&v)[N]) {
        lua_pushstring(L, v);
        return 1;
    }
};

template <>
struct Stack<std::nullptr_t> {
    static bool is(lua_State* L, int idx) { return lua_isnoneornil(L, idx); }
    static std::nullptr_t get(lua_State*, int) { return nullptr; }
    static int push(lua_State* L, std::nullptr_t) {
        lua_pushnil(L);
        return 1;
    }
};

template <class T>
struct Stack<std::optional<T>> {
    static bool is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || Stack<T>::is(L, idx); }
    static std::optional<T> get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return Stack<T>::get(L, idx);
    }
    static int push(lua_State* L, const std::optional<T>& v) {
        if (!v) {
            lua_pushnil(L);
            return 1;
        }
        return Stack<T>::push(L, *v);
    }
};

template <class T>
struct Stack<std::vector<T>> {
    static bool is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static std::vector<T> get(lua_State* L, int idx) {
        idx = detail::AbsIndex(L, idx);
        if (!is(L, idx)) detail::ThrowArg(L, idx, "table");
        const auto n = lua_objlen(L, idx);
        std::vector<T> out;
        out.reserve(n);
        for (std::size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, static_cast<int>(i));
            try {
                out.push_back(Stack<T>::get(L, -1));
            } catch (const ArgError& e) {
                lua_pop(L, 1);
                throw ArgError(idx, "list of " + e.expected(), "an element of type " + e.got());
            }
            lua_pop(L, 1);
        }
        return out;
    }
    static int push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (std::size_t i = 0; i < v.size(); ++i) {
            Stack<T>::push(L, v[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return 1;
    }
};

template <class T>
struct Stack<std::map<std::string, T>> {
    static bool is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static std::map<std::string, T> get(lua_State* L, int idx) {
        idx = detail::AbsIndex(L, idx);
        if (!is(L, idx)) detail::ThrowArg(L, idx, "table");
        std::map<std::string, T> out;
        lua_pushnil(L);
        while (lua_next(L, idx) != 0) {
            try {
                if (lua_type(L, -2) != LUA_TSTRING) detail::ThrowArg(L, -2, "string key");
                out.emplace(Stack<std::string>::get(L, -2), Stack<T>::get(L, -1));
            } catch (const ArgError& e) {
                lua_pop(L, 2);
                throw ArgError(idx, "map of " + e.expected(), "an entry of type " + e.got());
            }
            lua_pop(L, 1);
        }
        return out;
    }
    static int push(lua_State* L, const std::map<std::string, T>& v) {
        lua_createtable(L, 0, static_cast<int>(v.size()));
        for (const auto& [key, value] : v) {
            lua_pushlstring(L, key.data(), key.size());
            Stack<T>::push(L, value);
            lua_rawset(L, -3);
        }
        return 1;
    }
};

template <>
struct Stack<LuaRef> {
    static bool is(lua_State*, int) { return true; }
    static LuaRef get(lua_State* L, int idx) { return LuaRef(L, idx); }
    static int push(lua_State* L, const LuaRef& v) {
        v.Push(L);
        return 1;
    }
};

template <>
struct Stack<LuaTable> {
    // nil passes as an empty reference, as get gives it, so an overload
    // taking a table is picked for nil too.
    static bool is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || lua_istable(L, idx); }
    static LuaTable get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        if (!is(L, idx)) detail::ThrowArg(L, idx, "table");
        return LuaTable(L, idx);
    }
    static int push(lua_State* L, const LuaRef& v) {
        v.Push(L);
        return 1;
    }
};

template <>
struct Stack<LuaFunction> {
    static bool is(lua_State* L, int idx) { return lua_isnoneornil(L, idx) || lua_isfunction(L, idx); }
    static LuaFunction get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        if (!is(L, idx)) detail::ThrowArg(L, idx, "function");
        return LuaFunction(L, idx);
    }
    static int push(lua_State* L, const LuaRef& v) {
        v.Push(L);
        return 1;
    }
};

// Engine objects travel as weak handles.
template <class T>
struct Stack<engine::Handle<T>> {
    static bool is(lua_State* L, int idx) {
        return lua_isnoneornil(L, idx) || detail::IsEngineAt<T>(L, idx, BoundInfo<T>());
    }
    static engine::Handle<T> get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        const detail::Box* box = detail::ToBox(L, idx);
        if (!box || !box->control) detail::ThrowArg(L, idx, ExpectedName());
        engine::Object* obj = box->control->object;
        if (!obj) return {};
        T* typed = dynamic_cast<T*>(obj);
        if (!typed) detail::ThrowArg(L, idx, ExpectedName());
        return engine::Handle<T>(typed);
    }
    static int push(lua_State* L, const engine::Handle<T>& h) {
        detail::PushEngine(L, h.get(), BoundInfo<T>());
        return 1;
    }
    static std::string ExpectedName() {
        return BoundInfo<T>() ? detail::ClassName(BoundInfo<T>()) : std::string("engine object");
    }
};

template <class T>
struct Stack<T*, std::enable_if_t<std::is_base_of_v<engine::Object, T>>> {
    static bool is(lua_State* L, int idx) { return Stack<engine::Handle<T>>::is(L, idx); }
    // A destroyed object arrives as null.
    static T* get(lua_State* L, int idx) { return Stack<engine::Handle<T>>::get(L, idx).get(); }
    static int push(lua_State* L, T* object) {
        detail::PushEngine(L, object, BoundInfo<T>());
        return 1;
    }
};

template <class... T>
struct Stack<std::tuple<T...>> {
    static int push(lua_State* L, const std::tuple<T...>& v) {
        return std::apply([L](const auto&... e) { return (0 + ... + Stack<std::decay_t<decltype(e)>>::push(L, e)); }, v);
    }
};

// Pushes one value of any supported type.
template <class T>
int Push(lua_State* L, const T& value) {
    return Stack<std::remove_cv_t<T>>::push(L, value);
}

namespace detail {

// Restores the stack top when leaving a C++ scope (never inside a C function
// that may raise a Lua error).
struct TopGuard {
    lua_State* L;
    int top;
    explicit TopGuard(lua_State* s) : L(s), top(lua_gettop(s)) {}
    ~TopGuard() { lua_settop(L, top); }
    TopGuard(const TopGuard&) = delete;
    TopGuard& operator=(const TopGuard&) = delete;
};

template <class R>
struct Results {
    static constexpr int count = 1;
    static R get(lua_State* L, int first) { return Stack<R>::get(L, first); }
};
template <>
struct Results<void> {
    static constexpr int count = 0;
    static void get(lua_State*, int) {}
};
template <class... T>
struct Results<std::tuple<T...>> {
    static constexpr int count = sizeof...(T);
    static std::tuple<T...> get(lua_State* L, int first) {
        return Get(L, first, std::index_sequence_for<T...>{});
    }
    template <std::size_t... I>
    static std::tuple<T...> Get(lua_State* L, int first, std::index_sequence<I...>) {
        return std::tuple<T...>{Stack<T>::get(L, first + static_cast<int>(I))...};
    }
};

// With table and key on top: replaces them by table[key]; metamethods run
// protected, so their errors arrive as LuaError.
void ProtectedGetTable(lua_State* L);
// With table, key and value on top: sets table[key] = value and pops all three.
void ProtectedSetTable(lua_State* L);

template <class R>
R ConvertResults(lua_State* L, int first) {
    try {
        return Results<R>::get(L, first);
    } catch (const ArgError& e) {
        throw std::runtime_error("bad result of a Lua call (" + std::string(e.what()) + ")");
    }
}

}  // namespace detail

template <class T>
T LuaRef::As() const {
    lua_State* L = state();
    if (!L) throw std::logic_error("read of an empty Lua reference");
    detail::TopGuard guard(L);
    Push(L);
    return detail::ConvertResults<T>(L, lua_gettop(L));
}

template <class T, class K>
T LuaTable::Get(const K& key) const {
    lua_State* L = state();
    if (!L) throw std::logic_error("read of an empty Lua table reference");
    detail::TopGuard guard(L);
    LuaRef::Push(L);
    ::ardel::lua::Push(L, key);
    detail::ProtectedGetTable(L);
    return detail::ConvertResults<T>(L, lua_gettop(L));
}

template <class K, class V>
void LuaTable::Set(const K& key, const V& value) const {
    lua_State* L = state();
    if (!L) throw std::logic_error("write to an empty Lua table reference");
    detail::TopGuard guard(L);
    LuaRef::Push(L);
    ::ardel::lua::Push(L, key);
    ::ardel::lua::Push(L, value);
    detail::ProtectedSetTable(L);
}

template <class R, class... Args>
R LuaFunction::Call(const Args&... args) const {
    lua_State* L = state();
    if (!L) {
        // A callback its environment let go of is never called.
        if (released()) {
            if constexpr (std::is_void_v<R>) {
                return;
            } else {
                return R{};
            }
        }
        throw std::logic_error("call of an empty Lua function reference");
    }
    detail::TopGuard guard(L);
    Push(L);
    int nargs = 0;
    ((nargs += ::ardel::lua::Push(L, args)), ...);
    detail::ProtectedCall(L, nargs, detail::Results<R>::count);
    return detail::ConvertResults<R>(L, lua_gettop(L) - detail::Results<R>::count + 1);
}

}  // namespace ardel::lua
