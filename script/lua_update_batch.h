#pragma once
// Runs the frame's script Updates in one call into Lua instead of one native
// call per component: a Lua loop walks the bound components in the engine's
// order, each Update under xpcall, so an error is logged for that component
// and the others still run. Membership changes are rare and rebuild the list;
// enabling and disabling flip a flag in the component's entry, so a component
// disabled or destroyed during the walk is skipped like in the engine's loop.
#include <cstdint>
#include <vector>

#include "bridge/lua_ref.h"

namespace ardel {

class LuaComponent;

class LuaUpdateBatch {
public:
    static LuaUpdateBatch& Instance();
    // When off, script components get one native Update call each instead.
    static bool enabled;

    // Adds the component (its instance and Update function) to the walk; the
    // returned entry is what SetLive flips.
    lua::LuaTable Add(LuaComponent& comp, const lua::LuaTable& instance, const lua::LuaFunction& update);
    void Remove(LuaComponent& comp);
    static void SetLive(const lua::LuaTable& entry, bool live);

    // One walk over every live entry; called once per frame after Update.
    void Run();
    // Drops every reference into the environment (before it is disposed).
    void Release();
    std::size_t size() const { return m_members.size(); }

private:
    struct Member {
        std::int64_t order;  // creation order of the component
        LuaComponent* comp;
        lua::LuaTable entry;
    };
    void EnsureHooked();
    void Rebuild(lua_State* L);

    std::vector<Member> m_members;
    lua::LuaTable m_list;
    lua::LuaFunction m_walk;
    bool m_dirty = true;
    std::uint64_t m_engineSerial = 0;
    std::uint64_t m_hookId = 0;
};

}  // namespace ardel
