#pragma once
// A Lua chunk defining `same(a, b)`: deep equality of two values as a round
// trip through text must keep them (NaN equals NaN, -0 differs from 0,
// tables compared key by key both ways). Shared by the serializer's
// property test and its fuzz target.
namespace ardel::testsupport {

inline constexpr const char* kLuaSame = R"(
local function same(a, b)
    if type(a) ~= type(b) then return false end
    if type(a) == "number" then
        if a ~= a then return b ~= b end
        return a == b and 1 / a == 1 / b
    end
    if type(a) ~= "table" then return a == b end
    for k, v in pairs(a) do if not same(v, b[k]) then return false end end
    for k in pairs(b) do if a[k] == nil then return false end end
    return true
end
)";

}  // namespace ardel::testsupport
