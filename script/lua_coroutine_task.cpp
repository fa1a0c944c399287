// Lua coroutines as frame tasks.
#include <lua.hpp>

#include <cstring>

#include "bridge/stack.h"
#include "engine/scene/engine.h"
#include "engine/tasks/frame_task.h"
#include "script/lua_component.h"

namespace ardel {

namespace {

// Resumes the coroutine once; fills `next` with the wait it yielded.
// Returns false once it has finished. A Lua error becomes LuaError.
bool Step(const lua::LuaRef& ref, LuaWait& next) {
    lua_State* L = ref.state();
    if (!L) return false;
    ref.Push(L);
    lua_State* co = lua_tothread(L, -1);
    lua_pop(L, 1);  // the registry reference keeps the thread alive
    if (!co) return false;
    int status = lua_resume(co, 0);
    if (status == 0) {
        lua_settop(co, 0);
        return false;
    }
    if (status != LUA_YIELD) {
        std::string message = lua_isstring(co, -1) ? lua_tostring(co, -1) : "error in coroutine";
        luaL_traceback(L, co, nullptr, 0);
        std::string trace = lua_tostring(L, -1);
        lua_pop(L, 1);
        lua_settop(co, 0);
        throw lua::LuaError(message, trace);
    }
    next = LuaWait{};
    int n = lua_gettop(co);
    if (n >= 1) {
        int t = lua_type(co, 1);
        if (t == LUA_TNUMBER) {
            next.kind = LuaWait::Kind::Seconds;
            next.seconds = lua_tonumber(co, 1);
        } else if (t == LUA_TUSERDATA && lua::Stack<engine::wait::Seconds>::is(co, 1)) {
            // CS.WaitForSeconds(s): the same wait as yielding the number.
            next.kind = LuaWait::Kind::Seconds;
            next.seconds = lua::Stack<engine::wait::Seconds>::get(co, 1).seconds;
        } else if (t == LUA_TSTRING && std::strcmp(lua_tostring(co, 1), "EndOfFrame") == 0) {
            next.kind = LuaWait::Kind::EndOfFrame;
        } else if (t == LUA_TTHREAD || t == LUA_TFUNCTION) {
            lua_xmove(co, L, 1);
            if (t == LUA_TFUNCTION) {
                lua_State* sub = lua_newthread(L);
                lua_pushvalue(L, -2);
                lua_xmove(L, sub, 1);
                lua_remove(L, -2);
            }
            next.kind = LuaWait::Kind::Coroutine;
            next.coroutine = lua::LuaRef(L, -1);
            lua_pop(L, 1);
        }
    }
    lua_settop(co, 0);
    return true;
}

}  // namespace

engine::FrameTask RunLuaCoroutine(lua::LuaRef coroutine) {
    LuaWait next;
    while (Step(coroutine, next)) {
        switch (next.kind) {
            case LuaWait::Kind::NextFrame: co_await engine::wait::NextFrame{}; break;
            case LuaWait::Kind::Seconds: co_await engine::wait::Seconds{next.seconds}; break;
            case LuaWait::Kind::EndOfFrame: co_await engine::wait::EndOfFrame{}; break;
            case LuaWait::Kind::Coroutine: co_await RunLuaCoroutine(std::move(next.coroutine)); break;
        }
    }
}

}  // namespace ardel
