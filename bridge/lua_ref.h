#pragma once
// Native references into a Lua environment.
//
// A LuaRef owns one registry slot and keeps its value alive; it is move-only
// so that a slot is released exactly once. References come in two kinds:
//
// - owned (the default): native code's own use of a script value (the
//   bridge's bootstrap functions, a component's script instance). Its holder
//   lets go of it before the environment is disposed of; one still held then
//   makes Dispose refuse, naming its holder.
// - callback: held on a script's behalf (a script function handed to a
//   service, the target it is bound to, a value kept for a script). The
//   environment lets go of these itself when it is disposed of; from then on
//   the reference is inert and calling it does nothing.
//
// A reference that outlives a closed environment turns inert.
#include <lua.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/base/log.h"

namespace ardel::lua {

// A Lua error seen from C++: what() is the Lua message, stackTrace() the
// Lua traceback taken where the error was raised.
class LuaError : public engine::TracedError {
public:
    using engine::TracedError::TracedError;
};

class LuaEnv;

// The most native calls into Lua that may be under way at once on one
// thread (a listener that emits its own event, a callback that completes
// its own tween). A deeper call is refused with the LuaError "callbacks
// nested more than 200 deep", so script recursion through native code
// cannot exhaust the C stack.
inline constexpr int kMaxCallDepth = 200;
// Native calls into Lua under way on this thread.
int CallDepth();

namespace detail {

// What the environment knows of one registry slot taken by a LuaRef.
struct SlotInfo {
    enum class Kind : std::uint8_t { Free, Owned, Callback } kind = Kind::Free;
    std::string holder;  // who holds an owned reference, when told
};

// A release that has to wait for the owner thread outside a finalizer.
struct PendingRelease {
    int ref;
    std::uint32_t epoch;  // 0 for an owned reference
};

// The part of an environment that references share. It outlives the
// environment when references do; `L` is null once the state is closed.
struct EnvCore : std::enable_shared_from_this<EnvCore> {
    // Unique per environment in this process (addresses are reused, this is not).
    const std::uint64_t serial = NextSerial();
    lua_State* L = nullptr;
    LuaEnv* env = nullptr;
    std::thread::id owner;
    // Owned references alive (dropping one on any thread counts at once).
    std::atomic<std::size_t> ownedRefs{0};
    // Callback references alive; owner thread only (a drop elsewhere counts
    // when it is carried out).
    std::size_t callbackRefs = 0;
    // Callback references of an earlier epoch have been let go of; the
    // epoch moves on each time the environment releases its callbacks.
    std::atomic<std::uint32_t> callbackEpoch{1};
    // By registry slot; owner thread only.
    std::vector<SlotInfo> slots;
    // Depth of finalizers running; a release inside one only queues.
    int gcDepth = 0;
    std::mutex pendingLock;  // guards pending
    std::vector<PendingRelease> pending;
    // Traceback of the last error caught by a call from native code.
    std::string lastTraceback;

    static std::uint64_t NextSerial() {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }

    void Taken(int ref, SlotInfo::Kind kind, std::string_view holder);
    void Release(int ref, std::uint32_t epoch);
    void DrainPending();
    // Unreferences every callback slot and starts a new epoch.
    void ReleaseCallbacks();
    // "a function (ui.view:12)", "a table of class ui.Panel" for the value of a slot.
    std::string Describe(int ref) const;

private:
    void Free(int ref, std::uint32_t epoch);
};

// The shared core of the environment `L` belongs to (null for a foreign state).
std::shared_ptr<EnvCore> CoreOf(lua_State* L);

// Calls the function below `nargs` arguments on top of L's stack under a
// traceback handler; on error pops everything it used and throws LuaError.
// Refused past kMaxCallDepth.
void ProtectedCall(lua_State* L, int nargs, int nresults);

}  // namespace detail

// Tag of the constructors that make a callback reference.
struct CallbackRef {};
inline constexpr CallbackRef kCallback{};

class LuaRef {
public:
    LuaRef() = default;
    // References the value at `index` of L's stack (nil gives an empty ref),
    // as an owned reference; `holder` names who keeps it, for the report of
    // a refused Dispose ("CSLuaBridge.NewLuaComponent").
    LuaRef(lua_State* L, int index, std::string_view holder = {});
    // The same as a callback reference.
    LuaRef(lua_State* L, int index, CallbackRef);
    ~LuaRef() { Reset(); }
    LuaRef(LuaRef&& other) noexcept
        : m_core(std::move(other.m_core)), m_ref(other.m_ref), m_epoch(other.m_epoch) {
        other.m_ref = LUA_NOREF;
        other.m_epoch = 0;
    }
    LuaRef& operator=(LuaRef&& other) noexcept;
    LuaRef(const LuaRef&) = delete;
    LuaRef& operator=(const LuaRef&) = delete;

    // A second reference to the same value, of the same kind.
    LuaRef Clone() const;
    void Reset();

    // Turns an owned reference into a callback reference (main thread).
    void MakeCallback();
    // Names who holds this owned reference (main thread).
    void SetHolder(std::string_view holder);
    bool isCallback() const { return m_epoch != 0; }
    // A callback reference its environment has let go of (disposed of, or
    // closed): inert for good.
    bool released() const {
        return m_epoch != 0 && m_ref >= 0 && (!m_core || !m_core->L || m_core->callbackEpoch.load() != m_epoch);
    }

    // True when it holds a value (not nil) in a live environment.
    bool valid() const { return m_ref >= 0 && m_core && m_core->L && !released(); }
    explicit operator bool() const { return valid(); }
    // LUA_TNIL for an empty or inert ref.
    int type() const;
    // Identity of the referenced table, function or userdata (null otherwise).
    const void* pointer() const;
    // Which environment, and for a callback which epoch of it, the reference
    // belongs to; with pointer() it tells values apart across resets, where
    // a new value may live at a released one's address.
    std::uint64_t scope() const { return m_core ? (m_core->serial << 32) | m_epoch : 0; }
    // The main state of its environment (null when inert).
    lua_State* state() const { return m_core && !released() ? m_core->L : nullptr; }

    // Pushes the value (nil when empty or inert) on L, which must belong to
    // the same environment.
    void Push(lua_State* L) const;

    template <class T>
    T As() const;

protected:
    std::shared_ptr<detail::EnvCore> m_core;
    int m_ref = LUA_NOREF;
    std::uint32_t m_epoch = 0;  // 0 for an owned reference, else the callback epoch it belongs to
};

class LuaTable : public LuaRef {
public:
    LuaTable() = default;
    // Throws std::invalid_argument when the value at index is not a table.
    LuaTable(lua_State* L, int index, std::string_view holder = {});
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
    LuaFunction(lua_State* L, int index, std::string_view holder = {});
    LuaFunction(lua_State* L, int index, CallbackRef);
    explicit LuaFunction(LuaRef&& ref);
    LuaFunction Clone() const { return LuaFunction(LuaRef::Clone()); }

    // Calls it with converted arguments and converts the result: void, one
    // value, or a std::tuple for several. Throws LuaError on a Lua error,
    // std::logic_error when the ref is empty or its environment is gone. A
    // released callback is not called: the result is R's default value.
    template <class R = void, class... Args>
    R Call(const Args&... args) const;
};

}  // namespace ardel::lua

#include "bridge/stack.h"
