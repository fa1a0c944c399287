#include "bridge/lua_ref.h"

#include <stdexcept>

namespace ardel::lua {

namespace detail {

// Registry key under which a state keeps its EnvCore (set by LuaEnv).
extern const char kCoreKey = 0;

EnvCore* RawCoreOf(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kCoreKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* core = static_cast<EnvCore*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return core;
}

std::shared_ptr<EnvCore> CoreOf(lua_State* L) {
    EnvCore* core = RawCoreOf(L);
    return core ? core->shared_from_this() : nullptr;
}

void EnvCore::Release(int ref) {
    if (std::this_thread::get_id() != owner || gcDepth > 0) {
        std::lock_guard<std::mutex> lock(pendingLock);
        pending.push_back(ref);
        return;
    }
    if (L) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void EnvCore::DrainPending() {
    std::vector<int> refs;
    {
        std::lock_guard<std::mutex> lock(pendingLock);
        refs.swap(pending);
    }
    if (!L) return;
    for (int ref : refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

namespace {

// Message handler: keeps the traceback aside and passes the message on,
// turned into text when it is not a string.
int TracebackHandler(lua_State* L) {
    if (!lua_isstring(L, 1)) {
        if (!luaL_callmeta(L, 1, "__tostring") || !lua_isstring(L, -1)) {
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        }
        lua_replace(L, 1);
    }
    lua_settop(L, 1);
    luaL_traceback(L, L, nullptr, 1);
    if (EnvCore* core = RawCoreOf(L)) {
        std::size_t n = 0;
        const char* tb = lua_tolstring(L, -1, &n);
        core->lastTraceback.assign(tb, n);
    }
    lua_pop(L, 1);
    return 1;
}

int GetTableC(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

int SetTableC(lua_State* L) {
    lua_settable(L, 1);
    return 0;
}

}  // namespace

void ProtectedCall(lua_State* L, int nargs, int nresults) {
    const int fn = lua_gettop(L) - nargs;
    lua_pushcfunction(L, &TracebackHandler);
    lua_insert(L, fn);
    const int status = lua_pcall(L, nargs, nresults, fn);
    lua_remove(L, fn);
    if (status == 0) return;
    std::size_t n = 0;
    const char* text = lua_tolstring(L, -1, &n);
    std::string message = text ? std::string(text, n) : std::string("(error object is not a string)");
    lua_pop(L, 1);
    std::string traceback;
    if (EnvCore* core = RawCoreOf(L)) traceback = std::move(core->lastTraceback);
    throw LuaError(message, std::move(traceback));
}

void ProtectedGetTable(lua_State* L) {
    lua_pushcfunction(L, &GetTableC);
    lua_insert(L, -3);
    ProtectedCall(L, 2, 1);
}

void ProtectedSetTable(lua_State* L) {
    lua_pushcfunction(L, &SetTableC);
    lua_insert(L, -4);
    ProtectedCall(L, 3, 0);
}

}  // namespace detail

LuaRef::LuaRef(lua_State* L, int index) {
    m_core = detail::CoreOf(L);
    if (!m_core) throw std::logic_error("a Lua reference needs a state created by LuaEnv");
    if (lua_isnoneornil(L, index)) return;
    lua_pushvalue(L, index);
    m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    ++m_core->liveRefs;
}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
    if (this != &other) {
        Reset();
        m_core = std::move(other.m_core);
        m_ref = other.m_ref;
        other.m_ref = LUA_NOREF;
    }
    return *this;
}

void LuaRef::Reset() {
    if (m_ref >= 0 && m_core) {
        --m_core->liveRefs;
        m_core->Release(m_ref);
    }
    m_ref = LUA_NOREF;
    m_core.reset();
}

LuaRef LuaRef::Clone() const {
    lua_State* L = state();
    if (!L) return {};
    Push(L);
    LuaRef copy(L, -1);
    lua_pop(L, 1);
    return copy;
}

int LuaRef::type() const {
    lua_State* L = state();
    if (!L || m_ref < 0) return LUA_TNIL;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    const int t = lua_type(L, -1);
    lua_pop(L, 1);
    return t;
}

const void* LuaRef::pointer() const {
    lua_State* L = state();
    if (!L || m_ref < 0) return nullptr;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    const void* p = lua_topointer(L, -1);
    lua_pop(L, 1);
    return p;
}

void LuaRef::Push(lua_State* L) const {
    if (valid()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    } else {
        lua_pushnil(L);
    }
}

LuaTable::LuaTable(lua_State* L, int index) : LuaRef(L, index) {
    if (!lua_istable(L, index)) {
        Reset();
        throw std::invalid_argument(std::string("table expected, got ") + luaL_typename(L, index));
    }
}

LuaTable::LuaTable(LuaRef&& ref) : LuaRef(std::move(ref)) {
    if (valid() && type() != LUA_TTABLE) {
        Reset();
        throw std::invalid_argument("table expected");
    }
}

std::size_t LuaTable::Length() const {
    lua_State* L = state();
    if (!L) return 0;
    Push(L);
    const std::size_t n = lua_objlen(L, -1);
    lua_pop(L, 1);
    return n;
}

LuaFunction::LuaFunction(lua_State* L, int index) : LuaRef(L, index) {
    if (!lua_isfunction(L, index)) {
        Reset();
        throw std::invalid_argument(std::string("function expected, got ") + luaL_typename(L, index));
    }
}

LuaFunction::LuaFunction(LuaRef&& ref) : LuaRef(std::move(ref)) {
    if (valid() && type() != LUA_TFUNCTION) {
        Reset();
        throw std::invalid_argument("function expected");
    }
}

}  // namespace ardel::lua
