#include "bridge/scalar.h"

#include <cmath>

namespace ardel::lua {

std::optional<std::int64_t> WholeNumber(double d) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63, exact as a double
    // Written so that NaN fails too; only then is the cast defined.
    if (!(d >= -kLimit && d < kLimit) || std::trunc(d) != d) return std::nullopt;
    return static_cast<std::int64_t>(d);
}

std::optional<Scalar> ToScalar(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return Scalar();
        case LUA_TBOOLEAN: return Scalar(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER: {
            const double d = lua_tonumber(L, idx);
            if (auto whole = WholeNumber(d)) return Scalar(*whole);
            return Scalar(d);
        }
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return Scalar(std::string(s, n));
        }
        default: return std::nullopt;
    }
}

}  // namespace ardel::lua
