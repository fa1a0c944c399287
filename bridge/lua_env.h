#pragma once
// One Lua (LuaJIT) environment: its state, its module loading, its class
// bindings and the references native code holds into it. Main thread only,
// except that references may be dropped on any thread (the release then
// waits for the next Tick).
#include <lua.hpp>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/lua_ref.h"

namespace ardel::lua {

class LuaEnv {
public:
    // Answers a module name exactly as written in require with the chunk's
    // bytes, or nullopt when it has no such module.
    using Loader = std::function<std::optional<std::string>(const std::string& name)>;

    // Opens the standard libraries and installs every registered class under CS.
    LuaEnv();
    // Closes the state if Dispose did not; references still held turn inert.
    ~LuaEnv();
    LuaEnv(const LuaEnv&) = delete;
    LuaEnv& operator=(const LuaEnv&) = delete;

    // Closes the state. First it lets go of every callback reference (they
    // turn inert: calling one does nothing) and collects garbage until no
    // more references go with it. Owned references still held after that
    // make it throw std::logic_error naming their holders; the environment
    // then stays usable, its callbacks let go of.
    void Dispose();
    bool disposed() const { return m_core->L == nullptr; }

    // The main state; throws std::logic_error once disposed.
    lua_State* state() const;

    // Loads a chunk named `name` (messages read "name:line: ...") and returns
    // it as a function. Throws LuaError on a syntax error.
    LuaFunction Load(std::string_view chunk, const std::string& name) const;
    // Loads and runs a chunk in the global table; results as for LuaFunction::Call.
    template <class R = void>
    R Run(std::string_view chunk, const std::string& name) const {
        return Load(chunk, name).Call<R>();
    }

    // A built-in module: its opener runs on the first require of `name`.
    void AddBuiltin(const std::string& name, lua_CFunction opener);
    // A loader consulted by require after the built-in ones.
    void AddLoader(Loader loader);

    LuaTable Globals() const;
    // A global as T (LuaFunction, LuaTable, a number...); missing gives an
    // empty reference for reference types.
    template <class T>
    T GetGlobal(const std::string& name) const {
        return Globals().Get<T>(name);
    }

    // Periodic maintenance: carries out releases of references dropped where
    // they could not be released at once, then one incremental GC step.
    void Tick();
    void FullGC();

    // References native code holds into this environment: owned ones plus
    // callbacks (a callback dropped on another thread counts until the next
    // Tick).
    std::size_t liveRefs() const { return ownedRefs() + callbackRefs(); }
    std::size_t ownedRefs() const { return m_core->ownedRefs.load(); }
    std::size_t callbackRefs() const { return m_core->callbackRefs; }
    // The owned references alive, one line each: the holder (or "unnamed")
    // and what the value is, "CSLuaBridge.IsKindOf: a function (boot:3)".
    std::vector<std::string> ownedRefHolders() const;
    // Memory in use by the state, in bytes.
    std::size_t memoryBytes() const;

    // The environment a state (or one of its coroutines) belongs to; null
    // for a state it did not create.
    static LuaEnv* From(lua_State* L);

private:
    static int RunLoader(lua_State* L);
    void Close();

    std::shared_ptr<detail::EnvCore> m_core;
    std::list<Loader> m_loaders;  // stable addresses: upvalues of the loader closures
};

}  // namespace ardel::lua
