#include "script/lua_update_batch.h"

#include <lua.hpp>

#include <algorithm>

#include "engine/scene/engine.h"
#include "engine/base/log.h"
#include "script/lua_component.h"

namespace ardel {

bool LuaUpdateBatch::enabled = true;

namespace {

// Reports one failed Update the way the engine reports a failing callback.
int ReportError(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    const char* trace = lua_tostring(L, 2);
    engine::Log::Write(engine::LogType::Exception, message ? message : "error in Update", trace ? trace : "");
    return 0;
}

// `run` is a plain loop; `pos` tells after a failure where to resume.
const char* kWalk = R"(
local xpcall, traceback, tostring, report = xpcall, debug.traceback, tostring, ...
local failure, pos
local function handler(m)
    failure = traceback(tostring(m), 2)
    return m
end
local function run(slots, from, n)
    for i = from, n do
        local update = slots[2 * i]
        if update then
            pos = i
            update(slots[2 * i - 1])
        end
    end
end
return function(slots, n)
    local from = 1
    while from <= n do
        local ok, err = xpcall(run, handler, slots, from, n)
        if ok then return end
        report(tostring(err), failure)
        from = pos + 1
    end
end
)";

}  // namespace

LuaUpdateBatch& LuaUpdateBatch::Instance() {
    static LuaUpdateBatch batch;
    return batch;
}

void LuaUpdateBatch::EnsureHooked() {
    auto& engine = engine::Engine::Current();
    if (m_engineSerial == engine.serial()) return;
    m_engineSerial = engine.serial();
    m_hookId = engine.AddFrameHook(engine::FramePhase::AfterUpdate, [] { Instance().Run(); });
}

std::vector<LuaUpdateBatch::Member>::iterator LuaUpdateBatch::Find(const LuaComponent& comp) {
    auto it = std::lower_bound(m_members.begin(), m_members.end(), comp.instance_id(),
                               [](const Member& x, std::int64_t order) { return x.order < order; });
    return it != m_members.end() && it->comp == &comp ? it : m_members.end();
}

void LuaUpdateBatch::Add(LuaComponent& comp, const lua::LuaTable& instance, const lua::LuaFunction& update) {
    lua_State* L = instance.state();
    EnsureHooked();
    Member m{comp.instance_id(), &comp, instance.Clone(), update.Clone()};
    const bool last = m_members.empty() || m_members.back().order < m.order;
    if (last) {
        // Newest of all: its place is after every slot, so no rebuild.
        if (!m_dirty && m_pairs.state() == L) {
            m.slot = ++m_slots;
            WriteSlot(L, m);
        }
        m_members.push_back(std::move(m));
        return;
    }
    auto at = std::upper_bound(m_members.begin(), m_members.end(), m.order,
                               [](std::int64_t order, const Member& x) { return order < x.order; });
    m_members.insert(at, std::move(m));
    m_dirty = true;
}

void LuaUpdateBatch::Remove(LuaComponent& comp) {
    auto it = Find(comp);
    if (it == m_members.end()) return;
    if (it->slot > 0) {
        // Skipped at once if the walk is under way; the slot stays a hole
        // until the next rebuild.
        if (lua_State* L = m_pairs.state()) {
            m_pairs.Push(L);
            lua_pushnil(L);
            lua_rawseti(L, -2, 2 * it->slot - 1);
            lua_pushboolean(L, 0);
            lua_rawseti(L, -2, 2 * it->slot);
            lua_pop(L, 1);
        }
    }
    m_members.erase(it);
    // Many holes cost walk time: compact when they outnumber the members.
    const auto holes = static_cast<std::size_t>(m_slots) - std::min<std::size_t>(m_slots, m_members.size());
    if (holes > 64 && holes > m_members.size()) m_dirty = true;
}

void LuaUpdateBatch::SetLive(LuaComponent& comp, bool live) {
    auto it = Find(comp);
    if (it == m_members.end() || it->live == live) return;
    it->live = live;
    if (it->slot > 0) {
        if (lua_State* L = m_pairs.state()) WriteLive(L, *it);
    }
}

void LuaUpdateBatch::WriteLive(lua_State* L, const Member& m) {
    m_pairs.Push(L);
    if (m.live) {
        m.update.Push(L);
    } else {
        lua_pushboolean(L, 0);
    }
    lua_rawseti(L, -2, 2 * m.slot);
    lua_pop(L, 1);
}

void LuaUpdateBatch::WriteSlot(lua_State* L, const Member& m) {
    m_pairs.Push(L);
    m.instance.Push(L);
    lua_rawseti(L, -2, 2 * m.slot - 1);
    lua_pop(L, 1);
    WriteLive(L, m);
}

void LuaUpdateBatch::Rebuild(lua_State* L) {
    // Sized up front so that appends for a while need no resize.
    const int n = static_cast<int>(m_members.size());
    const int room = n + n / 4 + 16;
    lua_createtable(L, 2 * room, 0);
    m_pairs = lua::LuaTable(L, -1);
    int slot = 0;
    for (auto& m : m_members) {
        m.slot = ++slot;
        m.instance.Push(L);
        lua_rawseti(L, -2, 2 * slot - 1);
        if (m.live) {
            m.update.Push(L);
        } else {
            lua_pushboolean(L, 0);
        }
        lua_rawseti(L, -2, 2 * slot);
    }
    lua_pop(L, 1);
    m_slots = slot;
    m_dirty = false;
}

void LuaUpdateBatch::Run() {
    if (m_members.empty() && m_slots == 0) return;
    lua_State* L = m_members.empty() ? m_pairs.state() : m_members.front().instance.state();
    if (!L) return;
    if (!m_walk.valid() || m_walk.state() != L) {
        if (luaL_loadbuffer(L, kWalk, std::char_traits<char>::length(kWalk), "=update batch") != 0) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            throw std::logic_error(error);
        }
        lua_pushcfunction(L, &ReportError);
        lua_call(L, 1, 1);
        m_walk = lua::LuaFunction(L, -1);
        lua_pop(L, 1);
        m_dirty = true;
    }
    // A walk under way keeps its array: removals write into it, additions
    // wait for the next rebuild.
    if ((m_dirty || m_pairs.state() != L) && m_running == 0) Rebuild(L);
    if (m_pairs.state() != L) return;
    struct Running {
        int& depth;
        explicit Running(int& d) : depth(d) { ++depth; }
        ~Running() { --depth; }
    } running(m_running);
    // The walk may add, remove or release members: it works on its own
    // references to the array.
    const lua::LuaTable pairs = m_pairs.Clone();
    const lua::LuaFunction walk = m_walk.Clone();
    walk.Call(pairs, static_cast<double>(m_slots));
}

void LuaUpdateBatch::Release() {
    m_members.clear();
    m_pairs.Reset();
    m_walk.Reset();
    m_slots = 0;
    m_dirty = true;
}

}  // namespace ardel
