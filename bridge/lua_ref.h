#pragma once
// Native references into a Lua environment.
//
// A LuaRef owns one registry slot and keeps its value alive; it is move-only
// so that a slot is released exactly once. The environment counts the live
// references so that it can refuse to be disposed of while native code still
// holds one. A reference that outlives a closed environment turns inert.
#include <lua.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"

namespace ardel::lua {

// A Lua error seen from C++: what() is the Lua message, stackTrace() the
// Lua traceback taken where the error was raised.
class LuaError : public engine::TracedError {
public:
    using engine::TracedError::TracedError;
};

class LuaEnv;

namespace detail {

// The part of an environment that references share. It outlives the
// environment when references do; `L` is null once the state is closed.
struct EnvCore : std::enable_shared_from_this<EnvCore> {
    lua_State* L = nullptr;
    LuaEnv* env = nullptr;
    std::thread::id owner;
    std::atomic<std::size_t> liveRefs{0};
    // Depth of finalizers running; a release inside one only queues.
    int gcDepth = 0;
    std::mutex pendingLock;  // guards pending
    std::vector<int> pending;
    // Traceback of the last error caught by a call from native code.
    std::string lastTraceback;

    void Release(int ref);
    void DrainPending();
};

// The shared core of the environment `L` belongs to (null for a foreign state).
std::shared_ptr<EnvCore> CoreOf(lua_State* L);

// Calls the function below `nargs` arguments on top of L's stack under a
// traceback handler; on error pops everything it used and throws LuaError.
void ProtectedCall(lua_State* L, int nargs, int nresults);

}  // namespace detail

class LuaRef {
public:
    LuaRef() = default;
    // References the value at `index` of L's stack (nil gives an empty ref).
    LuaRef(lua_State* L, int index);
    ~LuaRef() { Reset(); }
    LuaRef(LuaRef&& other) noexcept : m_core(std::move(other.m_core)), m_ref(other.m_ref) {
        other.m_ref = LUA_NOREF;
    }
    LuaRef& operator=(LuaRef&& other) noexcept;
    LuaRef(const LuaRef&) = delete;
    LuaRef& operator=(const LuaRef&) = delete;

    // A second reference to the same value.
    LuaRef Clone() const;
    void Reset();

    // True when it holds a value (not nil) in a live environment.
    bool valid() const { return m_ref >= 0 && m_core && m_core->L; }
    explicit operator bool() const { return valid(); }
    // LUA_TNIL for an empty or inert ref.
    int type() const;
    // Identity of the referenced table, function or userdata (null otherwise).
    const void* pointer() const;
    // The main state of its environment (null when inert).
    lua_State* state() const { return m_core ? m_core->L : nullptr; }

    // Pushes the value (nil when empty or inert) on L, which must belong to
    // the same environment.
    void Push(lua_State* L) const;

    template <class T>
    T As() const;

protected:
    std::shared_ptr<detail::EnvCore> m_core;
    int m_ref = LUA_NOREF;
};

class LuaTable : public LuaRef {
public:
    LuaTable() = default;
    // Throws std::invalid_argument when the value at index is not a table.
    LuaTable(lua_State* L, int index);
    explicit LuaTable(LuaRef&& ref);
    LuaTable Clone() const { return LuaTable(LuaRef::Clone()); }

    template <class T = LuaRef, class K>
    T Get(const K& key) const;
    template <class K, class V>
    void Set(const K& key, const V& value) const;
    // Raw length (lua_objlen).
    std::size_t Length() const;
};

class LuaFunction : public LuaRef {
public:
    LuaFunction() = default;
    // Throws std::invalid_argument when the value at index is not a function.
    LuaFunction(lua_State* L, int index);
    explicit LuaFunction(LuaRef&& ref);
    LuaFunction Clone() const { return LuaFunction(LuaRef::Clone()); }

    // Calls it with converted arguments and converts the result: void, one
    // value, or a std::tuple for several. Throws LuaError on a Lua error,
    // std::logic_error when the ref is empty or its environment is gone.
    template <class R = void, class... Args>
    R Call(const Args&... args) const;
};

}  // namespace ardel::lua

#include "bridge/stack.h"
