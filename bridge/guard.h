#pragma once
// The one way a C++ exception becomes a Lua error.
//
//   int Encode(lua_State* L) {
//       return lua::Guarded(L, "pb.encode", [&] { ...; return 1; });
//   }
//
// lua_error unwinds the C stack without running C++ destructors, so no C++
// object may be alive when it is called: the guard catches the exception,
// copies its message onto the Lua stack, lets every C++ object of the body go
// (the body's own frames are gone once the catch is reached) and raises the
// error only after its try block is left. A Lua error raised inside the body
// (lua_call, luaL_error) passes through unchanged: with LuaJIT's C++
// interoperability it unwinds as a foreign exception, which catch (...) would
// otherwise turn into a message-less C++ one.
#include <lua.hpp>

#include <type_traits>
#include <utility>

namespace ardel::lua {

struct Callable;

// Who raises the error, for its message.
class ErrorSite {
public:
    // A bound member (argument numbers count from its first Lua argument).
    constexpr ErrorSite(const Callable* member) : m_member(member) {}
    // A function outside the binder, named in argument errors and in the
    // message for an exception that carries none.
    constexpr ErrorSite(const char* name) : m_name(name) {}
    // The bound member whose closure is running: its Callable is the
    // closure's first upvalue, read only when an error is raised. Only for
    // closures the binder made (Class::Method, RawMethod, Static).
    static constexpr ErrorSite RunningMember() {
        ErrorSite s(static_cast<const char*>(nullptr));
        s.m_running = true;
        return s;
    }

    const Callable* member(lua_State* L) const;
    const char* name() const { return m_name; }

private:
    const Callable* m_member = nullptr;
    const char* m_name = nullptr;
    bool m_running = false;
};

namespace detail {

// Called inside a catch block: pushes the message for the exception in flight
// and returns true, or returns false (pushing nothing) when what is in flight
// is a Lua error, which must be rethrown as it is.
bool PushCallError(lua_State* L, const ErrorSite& site);

}  // namespace detail

// Runs body(), which returns its number of results; a C++ exception of any
// kind becomes a Lua error carrying its message: what() for std::exception,
// and for an ArgError from Stack<T>::get the member's name and the argument's
// number ("bad argument #1 to 'On' (function expected, got number)"), which
// luaL_check* cannot give a member called through pcall or a tail call.
// Members the binder installs (Class::Method, RawMethod, Static) run inside
// it already.
template <class F>
int Guarded(lua_State* L, ErrorSite site, F&& body) {
    // The body object itself lives in the caller's frame, which lua_error
    // jumps over: it must have nothing to destroy (capture by reference).
    static_assert(std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                  "a guarded body is jumped over by lua_error: capture by reference");
    int results = 0;
    bool failed = false;
    try {
        results = std::forward<F>(body)();
    } catch (...) {
        if (!detail::PushCallError(L, site)) throw;
        failed = true;
    }
    if (failed) return lua_error(L);
    return results;
}

}  // namespace ardel::lua
