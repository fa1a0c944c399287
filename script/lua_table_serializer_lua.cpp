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

// What load() reads back: LuaJIT's parser takes 200 syntax levels, and the
// values of the deepest table (-1/0, say) use a few of them.
constexpr int kMaxDepth = 190;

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

    void Value(int idx) {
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
            case LUA_TTABLE: Table(idx); return;
            default:
                throw std::invalid_argument(std::string("LuaTableSerializer.Serialize: cannot write a ") +
                                            lua_typename(m_L, lua_type(m_L, idx)) + " (at " + Where() + ")");
        }
    }

    std::string Take() { return std::move(m_out); }

private:
    int lua_absindex(int idx) const { return idx > 0 || idx <= LUA_REGISTRYINDEX ? idx : lua_gettop(m_L) + idx + 1; }

    // Where the value being written sits ("value.a[2]"), built only for an
    // error: texts of every level kept at once would cost the depth times
    // the keys' length.
    std::string Where() const {
        std::string out = "value";
        for (const Key* k : m_keys) {
            if (k->type == LUA_TNUMBER) {
                out += "[" + luaserial::FormatNumber(k->number) + "]";
            } else if (k->text.size() > 40) {
                // A long key is shown by its beginning: the path is for reading.
                out += "[" + KeyText(k->text.substr(0, 32) + "...") + "]";
            } else if (k->type == LUA_TSTRING) {
                out += luaserial::IsIdentifier(k->text) ? "." + k->text : "[" + KeyText(k->text) + "]";
            } else {
                out += k->boolean ? "[true]" : "[false]";
            }
        }
        return out;
    }

    // A string key inside [ ]: a long bracket there needs a blank, as "[[" would open one.
    static std::string KeyText(const std::string& text) {
        std::string quoted = luaserial::QuoteString(text);
        return quoted.front() == '[' ? " " + quoted + " " : quoted;
    }

    void Table(int idx) {
        const void* self = lua_topointer(m_L, idx);
        if (std::find(m_path.begin(), m_path.end(), self) != m_path.end()) {
            throw std::invalid_argument("LuaTableSerializer.Serialize: the table at " + Where() +
                                        " holds itself (a cycle); only trees of tables can be written");
        }
        if (static_cast<int>(m_path.size()) >= kMaxDepth) {
            throw std::invalid_argument("LuaTableSerializer.Serialize: tables nest deeper than " +
                                        std::to_string(kMaxDepth) + " levels (at " + Where() + ")");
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
                                            lua_typename(m_L, k.type) + " (in " + Where() + ")");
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
            if (k.type == LUA_TNUMBER) {
                lua_pushnumber(m_L, k.number);
                if (!list) m_out += "[" + luaserial::FormatNumber(k.number) + "] = ";
            } else if (k.type == LUA_TSTRING) {
                lua_pushlstring(m_L, k.text.data(), k.text.size());
                if (luaserial::IsIdentifier(k.text)) {
                    m_out.append(k.text).append(" = ");
                } else {
                    m_out.append("[").append(KeyText(k.text)).append("] = ");
                }
            } else {
                lua_pushboolean(m_L, k.boolean);
                m_out += k.boolean ? "[true] = " : "[false] = ";
            }
            lua_rawget(m_L, idx);
            m_keys.push_back(&k);
            Value(-1);
            m_keys.pop_back();
            lua_pop(m_L, 1);
        }
        m_out += '}';
        m_path.pop_back();
    }

    lua_State* m_L;
    std::string m_out;
    std::vector<const void*> m_path;  // tables being written, outermost first
    std::vector<const Key*> m_keys;   // the key of each table being written below the value
};

int Serialize(lua_State* L) {
    // A missing argument is nil, as a script passing nothing means.
    if (lua_gettop(L) == 0) lua_pushnil(L);
    Writer w(L);
    w.Value(1);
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
