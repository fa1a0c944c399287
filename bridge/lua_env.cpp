/*
 * Owns a Lua state from creation to close, and gives native code its ways to load chunks, add
 * modules and collect garbage. The methods share an EnvCore, whose L is null once the state is
 * closed: from then on state() throws, while Close and Dispose return quietly. References dropped
 * elsewhere wait in a queue that is drained before garbage is collected. Dispose refuses to close
 * while native code still owns references; Close, which the destructor uses, does not ask.
 */
#include "bridge/lua_env.h"

#include <new>
#include <string>
#include <stdexcept>

#include "bridge/guard.h"

namespace ardel::lua {

namespace detail {
extern const char kCoreKey;
EnvCore* RawCoreOf(lua_State* L);
// binding.cpp: the object cache and every registered class under CS.
void InstallBindings(lua_State* L);
}  // namespace detail

namespace {

// Runs under lua_cpcall, which passes the core as light userdata at index 1; a Lua error raised
// outside a protected call would end the process. The core is registered first, so that whatever
// is set up after it can find it.
int InitState(lua_State* L) {
    auto* core = static_cast<detail::EnvCore*>(lua_touserdata(L, 1));
    // The address of kCoreKey is the key, so it cannot clash with string or integer keys in the
    // registry.
    lua_pushlightuserdata(L, const_cast<char*>(&detail::kCoreKey));
    lua_pushlightuserdata(L, core);
    lua_rawset(L, LUA_REGISTRYINDEX);
    luaL_openlibs(L);
    // Modules come from the built-ins and the loaders only, never from files
    // or shared libraries next to the working directory.
    lua_getglobal(L, "package");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_pop(L, 1);
    return Guarded(L, "LuaEnv", [L] {
        detail::InstallBindings(L);
        return 0;
    });
}

// A finalizer run by the collector may raise an error, so both collecting functions are called
// through RunProtected.
int CollectStep(lua_State* L) {
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}

int CollectFull(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// Runs a C function protected from the C++ side; a Lua error becomes LuaError.
void RunProtected(lua_State* L, lua_CFunction fn, void* arg) {
    if (lua_cpcall(L, fn, arg) != 0) {
        // Copied before the pop, after which Lua may free the string. An error value that is
        // neither string nor number, such as a table, gets the fixed text.
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "unknown Lua error";
        lua_pop(L, 1);
        throw LuaError(message, "");
    }
}

}  // namespace

LuaEnv::LuaEnv() : m_core(std::make_shared<detail::EnvCore>()) {
    lua_State* L = luaL_newstate();
    if (!L) throw std::bad_alloc();
    m_core->L = L;
    m_core->env = this;
    m_core->owner = std::this_thread::get_id();
    try {
        RunProtected(L, &InitState, m_core.get());
    } catch (...) {
        // The destructor does not run when the constructor throws, so the state is closed here.
        lua_close(L);
        m_core->L = nullptr;
        throw;
    }
}

LuaEnv::~LuaEnv() { Close(); }

void LuaEnv::Close() {
    lua_State* L = m_core->L;
    if (!L) return;
    m_core->DrainPending();
    // Callbacks dropped from now on, on any thread, have nothing to release.
    m_core->callbackEpoch.fetch_add(1);
    // Finalizers may drop references while the state closes; they only queue.
    ++m_core->gcDepth;
    // The core keeps L until this returns, because finalizers still run against the state.
    lua_close(L);
    --m_core->gcDepth;
    m_core->L = nullptr;
    m_core->env = nullptr;
    m_core->slots.clear();
    m_core->callbackRefs = 0;
    // Releases queued during the close refer to a state that is gone, so they are discarded, not
    // drained. Other threads may be queueing too, hence the lock.
    std::lock_guard<std::mutex> lock(m_core->pendingLock);
    m_core->pending.clear();
}

// If owned references remain, this throws and leaves the state open, but the callbacks are already
// released. The caller can let go of the holders named in the message and call again.
void LuaEnv::Dispose() {
    lua_State* L = m_core->L;
    if (!L) return;
    m_core->DrainPending();
    // Callbacks go first: what only they kept alive (a dropped event action
    // and its listeners, a script table a callback is bound to) becomes
    // garbage, and its finalizers drop the references it held, which may
    // free more. Collect until a round frees no owned reference.
    m_core->ReleaseCallbacks();
    // With 3 owned references, rounds might leave 1, then 0, and the next sees no change and
    // stops. At least one collection runs, and the cap bounds a long chain of finalizers.
    for (int round = 0; round < 16; ++round) {
        const std::size_t before = m_core->ownedRefs.load();
        try {
            RunProtected(L, &CollectFull, nullptr);
        } catch (const LuaError& e) {
            engine::Log::Warning(std::string("LuaEnv::Dispose: a finalizer failed: ") + e.what());
        }
        m_core->DrainPending();
        if (m_core->ownedRefs.load() == before) break;
    }
    if (const std::size_t n = m_core->ownedRefs.load(); n > 0) {
        std::string holders;
        for (const std::string& h : ownedRefHolders()) holders += (holders.empty() ? "" : "; ") + h;
        throw std::logic_error("LuaEnv::Dispose: native code still holds " + std::to_string(n) +
                               (n == 1 ? " reference" : " references") + " into the environment (" + holders +
                               "); release them first");
    }
    Close();
}

// Drains first, so references already dropped but still queued are not reported as held.
std::vector<std::string> LuaEnv::ownedRefHolders() const {
    std::vector<std::string> out;
    if (!m_core->L) return out;
    m_core->DrainPending();
    for (std::size_t i = 0; i < m_core->slots.size(); ++i) {
        const detail::SlotInfo& slot = m_core->slots[i];
        if (slot.kind != detail::SlotInfo::Kind::Owned) continue;
        out.push_back((slot.holder.empty() ? std::string("unnamed") : slot.holder) + ": " +
                      m_core->Describe(static_cast<int>(i)));
    }
    return out;
}

lua_State* LuaEnv::state() const {
    if (!m_core->L) throw std::logic_error("the Lua environment has been disposed of");
    return m_core->L;
}

LuaFunction LuaEnv::Load(std::string_view chunk, const std::string& name) const {
    lua_State* L = state();
    // The "@" marks the name as a file name, so errors read "main.lua:3:" and not [string "..."].
    const std::string chunkName = "@" + name;
    if (luaL_loadbufferx(L, chunk.data(), chunk.size(), chunkName.c_str(), "t") != 0) {  // text only: bytecode is unchecked
        std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "cannot load chunk " + name;
        lua_pop(L, 1);
        throw LuaError(message, "");
    }
    // Takes its reference before the pop removes the function from the stack. The chunk is
    // compiled but not run.
    LuaFunction fn(L, -1);
    lua_pop(L, 1);
    return fn;
}

// require looks in package.preload first, and the opener runs only when the module is first
// required.
void LuaEnv::AddBuiltin(const std::string& name, lua_CFunction opener) {
    lua_State* L = state();
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, opener);
    lua_setfield(L, -2, name.c_str());
    lua_pop(L, 2);
}

void LuaEnv::AddLoader(Loader loader) {
    lua_State* L = state();
    m_loaders.push_back(std::move(loader));
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    // The closure keeps this address, so stored loaders must not move as more are added, and must
    // outlive the state.
    lua_pushlightuserdata(L, &m_loaders.back());
    lua_pushcclosure(L, &LuaEnv::RunLoader, 1);
    // Appended at the end: after the four standard loaders it takes slot 5 and is tried last.
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2) + 1));
    lua_pop(L, 2);
}

int LuaEnv::RunLoader(lua_State* L) {
    const auto* loader = static_cast<const Loader*>(lua_touserdata(L, lua_upvalueindex(1)));
    std::size_t nameLen = 0;
    const char* name = luaL_checklstring(L, 1, &nameLen);
    // The C++ strings live and die inside the guard, so the lua_error below jumps over none of
    // them. Lua keeps its own copy of the bytes.
    const int found = Guarded(L, "require", [&] {
        std::optional<std::string> bytes = (*loader)(std::string(name, nameLen));
        if (!bytes) return 0;
        lua_pushlstring(L, bytes->data(), bytes->size());
        return 1;
    });
    if (!found) {
        // A loader that returns a string has found nothing; require adds the text to its own error
        // message.
        lua_pushfstring(L, "\n\tno file '%s' (not found by the script loader)", name);
        return 1;
    }
    std::size_t len = 0;
    const char* data = lua_tolstring(L, -1, &len);
    lua_pushfstring(L, "@%s", name);
    if (luaL_loadbufferx(L, data, len, lua_tostring(L, -1), "t") != 0) return lua_error(L);  // text only
    return 1;
}

LuaTable LuaEnv::Globals() const {
    lua_State* L = state();
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    LuaTable t(L, -1);
    lua_pop(L, 1);
    return t;
}

void LuaEnv::Tick() {
    lua_State* L = state();
    m_core->DrainPending();
    RunProtected(L, &CollectStep, nullptr);
}

void LuaEnv::FullGC() {
    lua_State* L = state();
    m_core->DrainPending();
    RunProtected(L, &CollectFull, nullptr);
}

std::size_t LuaEnv::memoryBytes() const {
    lua_State* L = state();
    // Lua reports whole kilobytes and the remainder separately: 300 and 12 make 307212 bytes.
    return static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024u +
           static_cast<std::size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
}

// Null when the state has no core registered or its environment has been closed.
LuaEnv* LuaEnv::From(lua_State* L) {
    detail::EnvCore* core = detail::RawCoreOf(L);
    return core ? core->env : nullptr;
}

}  // namespace ardel::lua
