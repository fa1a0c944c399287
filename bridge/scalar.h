#pragma once
// Lua scalars as C++ values, for glue that takes "any value" from scripts
// and keeps whole numbers apart from other numbers (event values, log
// arguments, JSON).
#include <lua.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace ardel::lua {

// The integer a number holds: a whole number inside the range of a 64-bit
// integer. Fractions, NaN, infinities and whole numbers of 2^63 and beyond
// give nullopt; the range is checked before anything is converted.
std::optional<std::int64_t> WholeNumber(double d);

// nil, a boolean, a whole number, any other number, a string (binary-safe).
using Scalar = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

// The scalar at idx (an absent value reads as nil); nullopt for tables,
// functions, userdata and threads. Numbers are never turned into strings.
std::optional<Scalar> ToScalar(lua_State* L, int idx);

}  // namespace ardel::lua
