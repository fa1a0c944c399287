// CS.LuaTableSerializer.Serialize(value): a value as Lua source text that
// load("return " .. text) turns back into an equal value. Tables whose keys
// are exactly 1..n are written as lists, others with their keys sorted
// (numbers, then strings, then booleans), so the same table always gives the
// same text. Functions, userdata, threads and tables that hold themselves
// are refused with an error naming where they sit.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/binding.h"
#include "script/lua_table_serializer.h"

namespace ardel {

namespace {

// Deeper tables would exhaust the native stack before they made sense as data.
constexpr int kMaxDepth = 200;

struct Key {
    int type = LUA_TNIL;  // LUA_TNUMBER, LUA_TSTRING, LUA_TBOOLEAN
    double number = 0;
    std::string text;
    bool boolean = false;
    bool operator<(const Key& o) const {
        auto rank = [](int t) { return t == LUA_TNUMBER ? 0 : t == LUA_TSTRING ? 1 : 2; };
        if (type != o.type) return rank(type) < rank(o.type);
        if (type == LUA_TNUMBER) return number < o.number;
        if (type == LUA_TSTRING) return text < o.text;
        return !boolean && o.boolean;
    }
};

class Writer {
public:
    explicit Writer(lua_State* L) : m_L(L) {}

    void Value(int idx, const std::string& where) {
        idx = lua_absindex(idx);
        switch (lua_type(m_L, idx)) {
            case LUA_TNIL: m_out += "nil"; return;
            case LUA_TBOOLEAN: m_out += lua_toboolean(m_L, idx) ? "true" : "false"; return;
            case LUA_TNUMBER: m_out += luaserial::FormatNumber(lua_tonumber(m_L, idx)); return;
            case LUA_TSTRING: {
                std::size_t n = 0;
                const char* s = lua_tolstring(m_L, idx, &n);
                m_out += luaserial::QuoteString(std::string_view(s, n));
                return;
            }
            case LUA_TTABLE: Table(idx, where); return;
            default:
                throw std::invalid_argument(std::string("LuaTableSerializer.Serialize: cannot write a ") +
                                            lua_typename(m_L, lua_type(m_L, idx)) + " (at " + where + ")");
        }
    }

    std::string Take() { return std::move(m_out); }

private:
    int lua_absindex(int idx) const { return idx > 0 || idx <= LUA_REGISTRYINDEX ? idx : lua_gettop(m_L) + idx + 1; }

    void Table(int idx, const std::string& where) {
        const void* self = lua_topointer(m_L, idx);
        if (std::find(m_path.begin(), m_path.end(), self) != m_path.end()) {
            throw std::invalid_argument("LuaTableSerializer.Serialize: the table at " + where +
                                        " holds itself (a cycle); only trees of tables can be written");
        }
        if (static_cast<int>(m_path.size()) >= kMaxDepth) {
            throw std::invalid_argument("LuaTableSerializer.Serialize: tables nest deeper than " +
                                        std::to_string(kMaxDepth) + " levels (at " + where + ")");
        }
        luaL_checkstack(m_L, 4, "LuaTableSerializer");
        m_path.push_back(self);
        std::vector<Key> keys;
        lua_pushnil(m_L);
        while (lua_next(m_L, idx) != 0) {
            lua_pop(m_L, 1);
            Key k;
            k.type = lua_type(m_L, -1);
            if (k.type == LUA_TNUMBER) {
                k.number = lua_tonumber(m_L, -1);
            } else if (k.type == LUA_TSTRING) {
                std::size_t n = 0;
                const char* s = lua_tolstring(m_L, -1, &n);
                k.text.assign(s, n);
            } else if (k.type == LUA_TBOOLEAN) {
                k.boolean = lua_toboolean(m_L, -1) != 0;
            } else {
                lua_pop(m_L, 1);
                throw std::invalid_argument(std::string("LuaTableSerializer.Serialize: cannot write a key of type ") +
                                            lua_typename(m_L, k.type) + " (in " + where + ")");
            }
            keys.push_back(std::move(k));
        }
        std::sort(keys.begin(), keys.end());
        bool list = true;
        for (std::size_t i = 0; i < keys.size() && list; ++i) {
            list = keys[i].type == LUA_TNUMBER && keys[i].number == static_cast<double>(i + 1);
        }
        m_out += '{';
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i) m_out += ", ";
            const Key& k = keys[i];
            std::string inner;
            if (k.type == LUA_TNUMBER) {
                lua_pushnumber(m_L, k.number);
                inner = where + "[" + luaserial::FormatNumber(k.number) + "]";
                if (!list) m_out += "[" + luaserial::FormatNumber(k.number) + "] = ";
            } else if (k.type == LUA_TSTRING) {
                lua_pushlstring(m_L, k.text.data(), k.text.size());
                const bool plain = luaserial::IsIdentifier(k.text);
                inner = plain ? where + "." + k.text : where + "[" + luaserial::QuoteString(k.text) + "]";
                m_out += plain ? k.text + " = " : "[" + luaserial::QuoteString(k.text) + "] = ";
            } else {
                lua_pushboolean(m_L, k.boolean);
                inner = where + (k.boolean ? "[true]" : "[false]");
                m_out += k.boolean ? "[true] = " : "[false] = ";
            }
            lua_rawget(m_L, idx);
            Value(-1, inner);
            lua_pop(m_L, 1);
        }
        m_out += '}';
        m_path.pop_back();
    }

    lua_State* m_L;
    std::string m_out;
    std::vector<const void*> m_path;  // tables being written, outermost first
};

int Serialize(lua_State* L) {
    // A missing argument is nil, as a script passing nothing means.
    if (lua_gettop(L) == 0) lua_pushnil(L);
    Writer w(L);
    w.Value(1, "value");
    std::string out = w.Take();
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

}  // namespace

void RegisterLuaTableSerializerBindings() {
    struct LuaTableSerializerStatics {};
    lua::Class<LuaTableSerializerStatics>("LuaTableSerializer").Static("Serialize", &Serialize);
}

}  // namespace ardel
