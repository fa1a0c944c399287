#include "bridge/lua_ref.h"

#include <stdexcept>
#include <string>

namespace ardel::lua {

namespace {
// Native calls into Lua under way on this thread. Each level holds native
// frames on the C stack (more under the sanitizers), so the depth is
// bounded well below what exhausts it.
thread_local int t_callDepth = 0;
}  // namespace

int CallDepth() { return t_callDepth; }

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

void EnvCore::Taken(int ref, SlotInfo::Kind kind, std::string_view holder) {
    if (static_cast<std::size_t>(ref) >= slots.size()) slots.resize(static_cast<std::size_t>(ref) + 1);
    SlotInfo& slot = slots[static_cast<std::size_t>(ref)];
    slot.kind = kind;
    slot.holder.assign(holder);
    if (kind == SlotInfo::Kind::Callback) {
        ++callbackRefs;
    } else {
        ++ownedRefs;
    }
}

void EnvCore::Release(int ref, std::uint32_t epoch) {
    // A callback of an earlier epoch went with its slot already.
    if (epoch != 0 && epoch != callbackEpoch.load()) return;
    if (std::this_thread::get_id() != owner || gcDepth > 0) {
        std::lock_guard<std::mutex> lock(pendingLock);
        pending.push_back(PendingRelease{ref, epoch});
        return;
    }
    Free(ref, epoch);
}

void EnvCore::Free(int ref, std::uint32_t epoch) {
    // Checked again on the owner thread: the callbacks may have been let go
    // of (and the slot reused) since the release was queued.
    if (epoch != 0 && epoch != callbackEpoch.load()) return;
    if (!L) return;
    if (epoch != 0) --callbackRefs;
    if (static_cast<std::size_t>(ref) < slots.size()) slots[static_cast<std::size_t>(ref)] = SlotInfo{};
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void EnvCore::DrainPending() {
    std::vector<PendingRelease> refs;
    {
        std::lock_guard<std::mutex> lock(pendingLock);
        refs.swap(pending);
    }
    for (const PendingRelease& p : refs) Free(p.ref, p.epoch);
}

void EnvCore::ReleaseCallbacks() {
    // The epoch moves first: every callback reference reads as released from
    // here on, so none of them can use or free its slot again.
    callbackEpoch.fetch_add(1);
    callbackRefs = 0;
    if (!L) return;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].kind != SlotInfo::Kind::Callback) continue;
        slots[i] = SlotInfo{};
        luaL_unref(L, LUA_REGISTRYINDEX, static_cast<int>(i));
    }
}

std::string EnvCore::Describe(int ref) const {
    if (!L) return "a value";
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    const int type = lua_type(L, -1);
    std::string out = type == LUA_TUSERDATA ? "a userdata" : std::string("a ") + lua_typename(L, type);
    if (type == LUA_TFUNCTION) {
        lua_Debug ar{};
        lua_pushvalue(L, -1);
        if (lua_getinfo(L, ">S", &ar) != 0) {
            out += ar.what && std::string_view(ar.what) == "C"
                       ? std::string(" (native)")
                       : " (" + std::string(ar.short_src) + ":" + std::to_string(ar.linedefined) + ")";
        }
    } else if (type == LUA_TTABLE || type == LUA_TUSERDATA) {
        // Class tables and instances of the scripts' classes carry __name.
        auto nameAt = [&](int idx) -> std::string {
            lua_pushliteral(L, "__name");
            lua_rawget(L, idx < 0 ? idx - 1 : idx);
            std::string name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
            lua_pop(L, 1);
            return name;
        };
        std::string name = type == LUA_TTABLE ? nameAt(-1) : "";
        if (name.empty() && lua_getmetatable(L, -1)) {
            name = nameAt(-1);
            lua_pop(L, 1);
        }
        if (!name.empty()) out += " of class " + name;
    }
    lua_pop(L, 1);
    return out;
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

// The handler is made once per state and kept in the registry: pushing a
// fresh C function on every call from native code would leave garbage on
// each call, and the collections it brings cost more the bigger the heap.
void PushTracebackHandler(lua_State* L) {
    static const char key = 0;
    lua_pushlightuserdata(L, const_cast<char*>(&key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isfunction(L, -1)) return;
    lua_pop(L, 1);
    lua_pushcfunction(L, &TracebackHandler);
    lua_pushlightuserdata(L, const_cast<char*>(&key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace


void ProtectedCall(lua_State* L, int nargs, int nresults) {
    if (t_callDepth >= kMaxCallDepth) {
        lua_pop(L, nargs + 1);
        throw LuaError("callbacks nested more than " + std::to_string(kMaxCallDepth) + " deep", "");
    }
    const int fn = lua_gettop(L) - nargs;
    PushTracebackHandler(L);
    lua_insert(L, fn);
    ++t_callDepth;
    const int status = lua_pcall(L, nargs, nresults, fn);
    --t_callDepth;  // lua_pcall catches everything raised below it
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

LuaRef::LuaRef(lua_State* L, int index, std::string_view holder) {
    m_core = detail::CoreOf(L);
    if (!m_core) throw std::logic_error("a Lua reference needs a state created by LuaEnv");
    if (lua_isnoneornil(L, index)) return;
    lua_pushvalue(L, index);
    m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    m_core->Taken(m_ref, detail::SlotInfo::Kind::Owned, holder);
}

LuaRef::LuaRef(lua_State* L, int index, CallbackRef) {
    m_core = detail::CoreOf(L);
    if (!m_core) throw std::logic_error("a Lua reference needs a state created by LuaEnv");
    m_epoch = m_core->callbackEpoch.load();
    if (lua_isnoneornil(L, index)) return;
    lua_pushvalue(L, index);
    m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    m_core->Taken(m_ref, detail::SlotInfo::Kind::Callback, {});
}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
    if (this != &other) {
        Reset();
        m_core = std::move(other.m_core);
        m_ref = other.m_ref;
        m_epoch = other.m_epoch;
        other.m_ref = LUA_NOREF;
        other.m_epoch = 0;
    }
    return *this;
}

void LuaRef::Reset() {
    if (m_ref >= 0 && m_core) {
        if (m_epoch == 0) --m_core->ownedRefs;
        m_core->Release(m_ref, m_epoch);
    }
    m_ref = LUA_NOREF;
    m_epoch = 0;
    m_core.reset();
}

void LuaRef::MakeCallback() {
    if (m_epoch != 0 || !m_core) return;
    m_epoch = m_core->callbackEpoch.load();
    if (m_ref < 0 || !m_core->L) return;
    --m_core->ownedRefs;
    m_core->slots[static_cast<std::size_t>(m_ref)] = detail::SlotInfo{detail::SlotInfo::Kind::Callback, {}};
    ++m_core->callbackRefs;
}

void LuaRef::SetHolder(std::string_view holder) {
    if (m_epoch != 0 || m_ref < 0 || !m_core || !m_core->L) return;
    m_core->slots[static_cast<std::size_t>(m_ref)].holder.assign(holder);
}

LuaRef LuaRef::Clone() const {
    lua_State* L = state();
    if (!L) return {};
    Push(L);
    LuaRef copy = m_epoch != 0 ? LuaRef(L, -1, kCallback)
                               : LuaRef(L, -1, m_ref >= 0 ? m_core->slots[static_cast<std::size_t>(m_ref)].holder
                                                          : std::string());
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

LuaTable::LuaTable(lua_State* L, int index, std::string_view holder) : LuaRef(L, index, holder) {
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

LuaFunction::LuaFunction(lua_State* L, int index, std::string_view holder) : LuaRef(L, index, holder) {
    if (!lua_isfunction(L, index)) {
        Reset();
        throw std::invalid_argument(std::string("function expected, got ") + luaL_typename(L, index));
    }
}

LuaFunction::LuaFunction(lua_State* L, int index, CallbackRef tag) : LuaRef(L, index, tag) {
    if (!lua_isnoneornil(L, index) && !lua_isfunction(L, index)) {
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
