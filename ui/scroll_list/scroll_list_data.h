#pragma once
// The scroll list's work on its script data list. It is Lua table work, so
// it lives with the list's script glue (scroll_list_lua.cpp) and the
// component reads without stack code.
#include <cstdint>

#include "bridge/lua_ref.h"

namespace ardel::Components::ScrollListData {

// The element at 0-based `index`, kept for the script like any value a native
// object holds for it; std::out_of_range past the end.
lua::LuaRef At(const lua::LuaTable& data, std::int32_t index);

// Makes `own` an empty table of source's Lua state when it is none, then
// replaces its elements with source's (nothing when they are one table).
void CopyInto(lua::LuaTable& own, const lua::LuaTable& source);

// The 0-based index of the first element raw-equal to `value`, -1 when absent.
std::int32_t IndexOf(const lua::LuaTable& data, const lua::LuaRef& value);

}  // namespace ardel::Components::ScrollListData
