#pragma once
// A Lua stack balance check for code that works the stack by hand.
//
//   void PushThing(lua_State* L) {
//       ARDEL_LUA_STACK_CHECK(L, 1);  // leaves exactly one value
//       ...
//   }
//
// On scope exit the stack must be the entry height plus the given change;
// otherwise the process stops with the function and both heights, so an
// imbalance shows at the function that made it rather than as a wrong value
// far away. Debug builds (the sanitizer CI build among them) have it;
// release builds compile it away. A C++ exception leaving the scope is not
// checked (the stack is the catcher's to restore).
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace ardel::lua {

class StackCheck {
public:
    StackCheck(lua_State* L, int change, const char* where)
        : m_L(L), m_expected(lua_gettop(L) + change), m_where(where), m_exceptions(std::uncaught_exceptions()) {}
    StackCheck(const StackCheck&) = delete;
    StackCheck& operator=(const StackCheck&) = delete;
    ~StackCheck() {
        if (std::uncaught_exceptions() != m_exceptions) return;
        const int top = lua_gettop(m_L);
        if (top == m_expected) return;
        std::fprintf(stderr, "ardel: Lua stack out of balance in %s: height %d, expected %d\n", m_where, top,
                     m_expected);
        std::abort();
    }

private:
    lua_State* m_L;
    int m_expected;
    const char* m_where;
    int m_exceptions;
};

}  // namespace ardel::lua

#define ARDEL_LUA_STACK_CHECK_CAT2(a, b) a##b
#define ARDEL_LUA_STACK_CHECK_CAT(a, b) ARDEL_LUA_STACK_CHECK_CAT2(a, b)
#ifdef NDEBUG
#define ARDEL_LUA_STACK_CHECK(L, change) ((void)0)
#else
#define ARDEL_LUA_STACK_CHECK(L, change) \
    ::ardel::lua::StackCheck ARDEL_LUA_STACK_CHECK_CAT(ardelStackCheck_, __LINE__)((L), (change), __func__)
#endif
