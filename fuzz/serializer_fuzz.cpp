// The table serializer's round trip: the bytes describe a tree of Lua
// values (numbers of any bit pattern, strings of any bytes, booleans,
// nested tables); LuaTableSerializer.Serialize writes it, load() reads the
// text back, and the result must equal the tree (NaN equal to NaN, -0 apart
// from 0). A text that does not load, or loads to another value, is a finding.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bridge/lua_env.h"
#include "fuzz/fuzz_support.h"
#include "script/register.h"
#include "tests/support/lua_same.h"

using namespace ardel;

namespace {

lua::LuaEnv* g_env = nullptr;

class Builder {
public:
    Builder(lua_State* L, std::string_view bytes) : m_L(L), m_in(bytes) {}

    // Pushes one value; tables nest at most `depth` more levels.
    void Value(int depth) {
        luaL_checkstack(m_L, 4, "serializer fuzz");
        switch (Byte() % 6) {
            case 0: {
                double d = 0;
                const std::string_view raw = Take(sizeof d);
                std::memcpy(&d, raw.data(), raw.size());
                lua_pushnumber(m_L, d);
                return;
            }
            case 1: lua_pushnumber(m_L, static_cast<double>(static_cast<std::int8_t>(Byte()))); return;
            case 2: {
                const std::string_view s = Take(Byte() % 24);
                lua_pushlstring(m_L, s.data(), s.size());
                return;
            }
            case 3: lua_pushboolean(m_L, Byte() & 1); return;
            default: {
                lua_newtable(m_L);
                if (depth <= 0) return;
                const int entries = Byte() % 8;
                for (int i = 0; i < entries && !m_in.empty(); ++i) {
                    // Keys: small integers (lists), any number, strings, booleans.
                    const unsigned char k = Byte();
                    if (k % 4 == 0) {
                        lua_pushnumber(m_L, 1 + k / 4 % 8);
                    } else if (k % 4 == 3) {
                        lua_pushboolean(m_L, k & 4);
                    } else {
                        Value(0);
                        if (lua_type(m_L, -1) == LUA_TTABLE || (lua_isnumber(m_L, -1) && lua_tonumber(m_L, -1) != lua_tonumber(m_L, -1))) {
                            lua_pop(m_L, 1);  // NaN and tables are no keys to write
                            continue;
                        }
                    }
                    Value(depth - 1);
                    lua_rawset(m_L, -3);
                }
            }
        }
    }

private:
    unsigned char Byte() {
        if (m_in.empty()) return 0;
        const unsigned char b = static_cast<unsigned char>(m_in.front());
        m_in.remove_prefix(1);
        return b;
    }
    std::string_view Take(std::size_t n) {
        n = std::min(n, m_in.size());
        std::string_view out = m_in.substr(0, n);
        m_in.remove_prefix(n);
        return out;
    }

    lua_State* m_L;
    std::string_view m_in;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::QuietLog();
    RegisterClasses();
    g_env = new lua::LuaEnv();
    g_env->Run(std::string(testsupport::kLuaSame) + R"(
        function RoundTrip(t)
            local text = CS.LuaTableSerializer.Serialize(t)
            local f, err = loadstring("return " .. text)
            if not f then return "does not load: " .. err .. ": " .. text end
            if not same(f(), t) then return "loads to another value: " .. text end
            return ""
        end
    )", "serializer");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lua_State* L = g_env->state();
    const int top = lua_gettop(L);
    lua_getglobal(L, "RoundTrip");
    Builder(L, fuzz::View(data, size)).Value(6);
    if (lua_pcall(L, 1, 1, 0) != 0) __builtin_trap();
    std::size_t n = 0;
    const char* problem = lua_tolstring(L, -1, &n);
    if (!problem || n != 0) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(std::min<std::size_t>(n, 2000)), problem ? problem : "?");
        __builtin_trap();
    }
    lua_settop(L, top);
    if (size % 64 == 0) lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
