#pragma once
// Runs the frame's script Updates in one call into Lua instead of one native
// call per component: a Lua loop walks the bound components in the engine's
// order, each Update under xpcall, so an error is logged for that component
// and the others still run.
//
// The walk reads one Lua array of pairs (instance, then its Update function
// or false while the component is not live), so per component it touches
// its own instance and two adjacent array slots, the same memory a plain Lua
// loop over the instances touches; a table per component would add two
// scattered reads per object, which at 100,000 objects is most of the frame.
// One protected call covers the whole loop; after a failure the walk logs it
// and resumes at the next component, so the cost of protection is paid per
// failure, not per component. Enabling and disabling rewrite the
// component's function slot, so a component disabled or destroyed during
// the walk is skipped like in the engine's loop. A component created after
// all others (the usual case) is appended; other membership changes are
// rare and rebuild the array, and so do many holes left by removals.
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

    // Adds the component (its instance and Update function) to the walk, not
    // live yet.
    void Add(LuaComponent& comp, const lua::LuaTable& instance, const lua::LuaFunction& update);
    void Remove(LuaComponent& comp);
    // Whether the walk calls the component's Update (it must have been added).
    void SetLive(LuaComponent& comp, bool live);

    // One walk over every live member; called once per frame after Update.
    void Run();
    // Drops every reference into the environment (before it is disposed).
    void Release();
    std::size_t size() const { return m_members.size(); }
    // Slots of the walk (pairs of the array), holes left by removals included.
    int slots() const { return m_slots; }

private:
    struct Member {
        std::int64_t order;  // creation order of the component
        LuaComponent* comp;
        lua::LuaTable instance;
        lua::LuaFunction update;
        int slot = 0;  // 1-based index into the arrays; 0 while not in them
        bool live = false;
    };
    std::vector<Member>::iterator Find(const LuaComponent& comp);
    void EnsureHooked();
    void Rebuild(lua_State* L);
    void WriteSlot(lua_State* L, const Member& m);
    void WriteLive(lua_State* L, const Member& m);

    std::vector<Member> m_members;  // by creation order
    lua::LuaTable m_pairs;  // [2s-1] instance, [2s] Update or false
    lua::LuaFunction m_walk;
    int m_slots = 0;
    int m_running = 0;
    bool m_dirty = true;
    std::uint64_t m_engineSerial = 0;
    std::uint64_t m_hookId = 0;
};

}  // namespace ardel
