#pragma once
// The text pieces of CS.LuaTableSerializer.Serialize (the walk over Lua
// values is in lua_table_serializer_lua.cpp): Lua source literals that load
// back to the same value.
#include <string>
#include <string_view>

namespace ardel::luaserial {

// Integers as integers (exactly, up to 2^63), other numbers in the shortest
// form that reads back to the same double; infinities and NaN as the
// expressions 1/0, -1/0 and 0/0, negative zero as -0.0.
std::string FormatNumber(double value);
// A quoted string: long brackets with enough '=' when the text holds "]]"
// (and no CR or NUL, which long brackets would not keep), escapes otherwise.
std::string QuoteString(std::string_view text);
// A name that may stand as `name = value` (not a reserved word).
bool IsIdentifier(std::string_view text);

}  // namespace ardel::luaserial
