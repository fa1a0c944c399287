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

const char* kWalk = R"(
local xpcall, traceback, tostring, report = xpcall, debug.traceback, tostring, ...
local failure
local function handler(m)
    failure = traceback(tostring(m), 2)
    return m
end
return function(list, n)
    for i = 1, n do
        local e = list[i]
        if e.live then
            local ok, err = xpcall(e.fn, handler, e.inst)
            if not ok then report(tostring(err), failure) end
        end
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

lua::LuaTable LuaUpdateBatch::Add(LuaComponent& comp, const lua::LuaTable& instance, const lua::LuaFunction& update) {
    lua_State* L = instance.state();
    EnsureHooked();
    lua_createtable(L, 0, 3);
    instance.Push(L);
    lua_setfield(L, -2, "inst");
    update.Push(L);
    lua_setfield(L, -2, "fn");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "live");
    lua::LuaTable entry(L, -1);
    lua_pop(L, 1);
    Member m{comp.instance_id(), &comp, entry.Clone()};
    auto at = std::upper_bound(m_members.begin(), m_members.end(), m.order,
                               [](std::int64_t order, const Member& x) { return order < x.order; });
    m_members.insert(at, std::move(m));
    m_dirty = true;
    return entry;
}

void LuaUpdateBatch::Remove(LuaComponent& comp) {
    auto it = std::lower_bound(m_members.begin(), m_members.end(), comp.instance_id(),
                               [](const Member& x, std::int64_t order) { return x.order < order; });
    if (it == m_members.end() || it->comp != &comp) return;
    SetLive(it->entry, false);  // skipped at once if the walk is under way
    m_members.erase(it);
    m_dirty = true;
}

void LuaUpdateBatch::SetLive(const lua::LuaTable& entry, bool live) {
    lua_State* L = entry.state();
    if (!L) return;
    entry.Push(L);
    lua_pushboolean(L, live ? 1 : 0);
    lua_setfield(L, -2, "live");
    lua_pop(L, 1);
}

void LuaUpdateBatch::Rebuild(lua_State* L) {
    lua_createtable(L, static_cast<int>(m_members.size()), 0);
    int i = 0;
    for (const auto& m : m_members) {
        m.entry.Push(L);
        lua_rawseti(L, -2, ++i);
    }
    m_list = lua::LuaTable(L, -1);
    lua_pop(L, 1);
    m_dirty = false;
}

void LuaUpdateBatch::Run() {
    if (m_members.empty()) return;
    lua_State* L = m_members.front().entry.state();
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
    if (m_dirty || m_list.state() != L) Rebuild(L);
    // The walk may add or remove members; it keeps the list it was given.
    lua::LuaTable list = m_list.Clone();
    m_walk.Call(list, static_cast<double>(m_members.size()));
}

void LuaUpdateBatch::Release() {
    for (auto& m : m_members) m.entry.Reset();
    m_members.clear();
    m_list.Reset();
    m_walk.Reset();
    m_dirty = true;
}

}  // namespace ardel
