// The "pb" module: Protocol Buffers messages to and from Lua tables, over a
// descriptor pool that scripts fill with pb.load.
//
//   pb.load(descriptorSetBytes)   -> true
//   pb.encode(typeName, table)    -> bytes
//   pb.decode(typeName, bytes)    -> table
//
// Integers of every width are Lua numbers, enums integers (names accepted on
// encode), bytes and strings Lua strings, repeated fields 1-based lists, map
// fields tables. Decoding gives every singular scalar field (its default when
// absent, except inside a oneof), sub-messages that are present, and
// repeated and map fields that are not empty.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "bridge/guard.h"
#include "bridge/modules.h"

namespace ardel::lua {

namespace {

namespace gp = google::protobuf;

struct PbState {
    gp::DescriptorPool pool;
    gp::DynamicMessageFactory factory{&pool};  // declared after pool: destroyed first
};

class PbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

PbState* StateOf(lua_State* L) { return static_cast<PbState*>(lua_touserdata(L, lua_upvalueindex(1))); }

std::string TypeName(lua_State* L, int idx) { return luaL_typename(L, idx); }

// ---- encode ----

[[noreturn]] void Expected(lua_State* L, int idx, const std::string& path, const char* what) {
    throw PbError("pb.encode: " + path + ": expected " + what + ", got " + TypeName(L, idx));
}

double Number(lua_State* L, int idx, const std::string& path) {
    if (lua_type(L, idx) != LUA_TNUMBER) Expected(L, idx, path, "number");
    return lua_tonumber(L, idx);
}

template <class I>
I Integer(lua_State* L, int idx, const std::string& path) {
    const double d = Number(L, idx, path);
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    const double hi = std::ldexp(1.0, std::numeric_limits<I>::digits);
    if (d != std::trunc(d) || !(d >= lo && d < hi)) {
        throw PbError("pb.encode: " + path + ": " + std::to_string(d) + " is not a valid " +
                      (std::numeric_limits<I>::is_signed ? "signed " : "unsigned ") +
                      std::to_string(std::numeric_limits<I>::digits + (std::numeric_limits<I>::is_signed ? 1 : 0)) +
                      "-bit integer");
    }
    return static_cast<I>(d);
}

std::string String(lua_State* L, int idx, const std::string& path) {
    if (lua_type(L, idx) != LUA_TSTRING) Expected(L, idx, path, "string");
    std::size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    return std::string(s, n);
}

int EnumNumber(lua_State* L, int idx, const gp::FieldDescriptor* field, const std::string& path) {
    if (lua_type(L, idx) == LUA_TSTRING) {
        const std::string name = lua_tostring(L, idx);
        const gp::EnumValueDescriptor* v = field->enum_type()->FindValueByName(name);
        if (!v) throw PbError("pb.encode: " + path + ": unknown value '" + name + "' of " + field->enum_type()->full_name());
        return v->number();
    }
    if (lua_type(L, idx) != LUA_TNUMBER) Expected(L, idx, path, "enum number or name");
    return Integer<std::int32_t>(L, idx, path);
}

void FillMessage(PbState& st, lua_State* L, int idx, gp::Message& msg, const std::string& path);

// Sets (or, for repeated fields, adds) the value at idx.
void PutValue(PbState& st, lua_State* L, int idx, gp::Message& msg, const gp::FieldDescriptor* f,
              const std::string& path) {
    const gp::Reflection* r = msg.GetReflection();
    const bool rep = f->is_repeated();
    switch (f->cpp_type()) {
        case gp::FieldDescriptor::CPPTYPE_INT32: {
            auto v = Integer<std::int32_t>(L, idx, path);
            rep ? r->AddInt32(&msg, f, v) : r->SetInt32(&msg, f, v);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_INT64: {
            auto v = Integer<std::int64_t>(L, idx, path);
            rep ? r->AddInt64(&msg, f, v) : r->SetInt64(&msg, f, v);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_UINT32: {
            auto v = Integer<std::uint32_t>(L, idx, path);
            rep ? r->AddUInt32(&msg, f, v) : r->SetUInt32(&msg, f, v);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_UINT64: {
            auto v = Integer<std::uint64_t>(L, idx, path);
            rep ? r->AddUInt64(&msg, f, v) : r->SetUInt64(&msg, f, v);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_DOUBLE: {
            double v = Number(L, idx, path);
            rep ? r->AddDouble(&msg, f, v) : r->SetDouble(&msg, f, v);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_FLOAT: {
            auto v = static_cast<float>(Number(L, idx, path));
            rep ? r->AddFloat(&msg, f, v) : r->SetFloat(&msg, f, v);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_BOOL: {
            if (lua_type(L, idx) != LUA_TBOOLEAN) Expected(L, idx, path, "boolean");
            const bool v = lua_toboolean(L, idx) != 0;
            rep ? r->AddBool(&msg, f, v) : r->SetBool(&msg, f, v);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_ENUM: {
            const int v = EnumNumber(L, idx, f, path);
            rep ? r->AddEnumValue(&msg, f, v) : r->SetEnumValue(&msg, f, v);
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_STRING: {
            std::string v = String(L, idx, path);
            rep ? r->AddString(&msg, f, std::move(v)) : r->SetString(&msg, f, std::move(v));
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_MESSAGE: {
            if (lua_type(L, idx) != LUA_TTABLE) Expected(L, idx, path, "table");
            gp::Message* sub = rep ? r->AddMessage(&msg, f, &st.factory) : r->MutableMessage(&msg, f, &st.factory);
            FillMessage(st, L, idx, *sub, path);
            break;
        }
    }
}

void FillMessage(PbState& st, lua_State* L, int idx, gp::Message& msg, const std::string& path) {
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    const gp::Descriptor* d = msg.GetDescriptor();
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        if (lua_type(L, -2) != LUA_TSTRING) {
            throw PbError("pb.encode: " + path + ": field names must be strings, got " + TypeName(L, -2));
        }
        const std::string name = lua_tostring(L, -2);
        const gp::FieldDescriptor* f = d->FindFieldByName(name);
        if (!f) throw PbError("pb.encode: " + path + ": no field '" + name + "' in " + d->full_name());
        const std::string fpath = path + "." + name;
        const int value = lua_gettop(L);
        if (f->is_map()) {
            if (lua_type(L, value) != LUA_TTABLE) Expected(L, value, fpath, "table");
            const gp::Descriptor* entry = f->message_type();
            lua_pushnil(L);
            while (lua_next(L, value) != 0) {
                gp::Message* e = msg.GetReflection()->AddMessage(&msg, f, &st.factory);
                const std::string epath = fpath + "[" + (lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "?") + "]";
                // Copy the key first: lua_tostring on a number key would confuse lua_next.
                lua_pushvalue(L, -2);
                PutValue(st, L, lua_gettop(L), *e, entry->map_key(), epath);
                lua_pop(L, 1);
                PutValue(st, L, lua_gettop(L), *e, entry->map_value(), epath);
                lua_pop(L, 1);
            }
        } else if (f->is_repeated()) {
            if (lua_type(L, value) != LUA_TTABLE) Expected(L, value, fpath, "list table");
            const auto n = lua_objlen(L, value);
            for (std::size_t i = 1; i <= n; ++i) {
                lua_rawgeti(L, value, static_cast<int>(i));
                PutValue(st, L, lua_gettop(L), msg, f, fpath + "[" + std::to_string(i) + "]");
                lua_pop(L, 1);
            }
        } else {
            PutValue(st, L, value, msg, f, fpath);
        }
        lua_settop(L, value - 1);
    }
}

const gp::Descriptor* FindType(PbState& st, lua_State* L, const char* fn) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        throw PbError(std::string(fn) + ": type name expected, got " + TypeName(L, 1));
    }
    const std::string name = lua_tostring(L, 1);
    const gp::Descriptor* d = st.pool.FindMessageTypeByName(name);
    if (!d) throw PbError(std::string(fn) + ": unknown type '" + name + "'");
    return d;
}

int Encode(lua_State* L) {
    PbState* st = StateOf(L);
    return Guarded(L, "pb.encode", [&] {
        const gp::Descriptor* d = FindType(*st, L, "pb.encode");
        if (lua_type(L, 2) != LUA_TTABLE) Expected(L, 2, d->full_name(), "table");
        std::unique_ptr<gp::Message> msg(st->factory.GetPrototype(d)->New());
        FillMessage(*st, L, 2, *msg, d->full_name());
        if (!msg->IsInitialized()) {
            throw PbError("pb.encode: " + d->full_name() + ": missing required fields: " +
                          msg->InitializationErrorString());
        }
        std::string out;
        if (!msg->SerializePartialToString(&out)) throw PbError("pb.encode: " + d->full_name() + ": cannot serialize");
        lua_pushlstring(L, out.data(), out.size());
        return 1;
    });
}

// ---- decode ----

void PushMessage(lua_State* L, const gp::Message& msg);

void PushValue(lua_State* L, const gp::Message& msg, const gp::FieldDescriptor* f, int index) {
    const gp::Reflection* r = msg.GetReflection();
    const bool rep = index >= 0;
    switch (f->cpp_type()) {
        case gp::FieldDescriptor::CPPTYPE_INT32:
            lua_pushnumber(L, rep ? r->GetRepeatedInt32(msg, f, index) : r->GetInt32(msg, f));
            break;
        case gp::FieldDescriptor::CPPTYPE_INT64:
            lua_pushnumber(L, static_cast<lua_Number>(rep ? r->GetRepeatedInt64(msg, f, index) : r->GetInt64(msg, f)));
            break;
        case gp::FieldDescriptor::CPPTYPE_UINT32:
            lua_pushnumber(L, rep ? r->GetRepeatedUInt32(msg, f, index) : r->GetUInt32(msg, f));
            break;
        case gp::FieldDescriptor::CPPTYPE_UINT64:
            lua_pushnumber(L, static_cast<lua_Number>(rep ? r->GetRepeatedUInt64(msg, f, index) : r->GetUInt64(msg, f)));
            break;
        case gp::FieldDescriptor::CPPTYPE_DOUBLE:
            lua_pushnumber(L, rep ? r->GetRepeatedDouble(msg, f, index) : r->GetDouble(msg, f));
            break;
        case gp::FieldDescriptor::CPPTYPE_FLOAT:
            lua_pushnumber(L, rep ? r->GetRepeatedFloat(msg, f, index) : r->GetFloat(msg, f));
            break;
        case gp::FieldDescriptor::CPPTYPE_BOOL:
            lua_pushboolean(L, (rep ? r->GetRepeatedBool(msg, f, index) : r->GetBool(msg, f)) ? 1 : 0);
            break;
        case gp::FieldDescriptor::CPPTYPE_ENUM:
            lua_pushnumber(L, rep ? r->GetRepeatedEnumValue(msg, f, index) : r->GetEnumValue(msg, f));
            break;
        case gp::FieldDescriptor::CPPTYPE_STRING: {
            std::string scratch;
            const std::string& s =
                rep ? r->GetRepeatedStringReference(msg, f, index, &scratch) : r->GetStringReference(msg, f, &scratch);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case gp::FieldDescriptor::CPPTYPE_MESSAGE:
            PushMessage(L, rep ? r->GetRepeatedMessage(msg, f, index) : r->GetMessage(msg, f));
            break;
    }
}

void PushMessage(lua_State* L, const gp::Message& msg) {
    const gp::Descriptor* d = msg.GetDescriptor();
    const gp::Reflection* r = msg.GetReflection();
    lua_newtable(L);
    const int table = lua_gettop(L);
    for (int i = 0; i < d->field_count(); ++i) {
        const gp::FieldDescriptor* f = d->field(i);
        if (f->is_map()) {
            const int n = r->FieldSize(msg, f);
            if (n == 0) continue;
            lua_newtable(L);
            for (int k = 0; k < n; ++k) {
                const gp::Message& e = r->GetRepeatedMessage(msg, f, k);
                PushValue(L, e, f->message_type()->map_key(), -1);
                PushValue(L, e, f->message_type()->map_value(), -1);
                lua_rawset(L, -3);
            }
        } else if (f->is_repeated()) {
            const int n = r->FieldSize(msg, f);
            if (n == 0) continue;
            lua_createtable(L, n, 0);
            for (int k = 0; k < n; ++k) {
                PushValue(L, msg, f, k);
                lua_rawseti(L, -2, k + 1);
            }
        } else if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE || f->real_containing_oneof()) {
            if (!r->HasField(msg, f)) continue;
            PushValue(L, msg, f, -1);
        } else {
            PushValue(L, msg, f, -1);
        }
        lua_setfield(L, table, f->name().c_str());
    }
}

int Decode(lua_State* L) {
    PbState* st = StateOf(L);
    return Guarded(L, "pb.decode", [&] {
        const gp::Descriptor* d = FindType(*st, L, "pb.decode");
        if (lua_type(L, 2) != LUA_TSTRING) {
            throw PbError("pb.decode: " + d->full_name() + ": expected string, got " + TypeName(L, 2));
        }
        std::size_t n = 0;
        const char* data = lua_tolstring(L, 2, &n);
        if (n > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            throw PbError("pb.decode: " + d->full_name() + ": data too large");
        }
        std::unique_ptr<gp::Message> msg(st->factory.GetPrototype(d)->New());
        if (!msg->ParsePartialFromArray(data, static_cast<int>(n))) {
            throw PbError("pb.decode: " + d->full_name() + ": invalid message data");
        }
        PushMessage(L, *msg);
        return 1;
    });
}

// ---- load ----

class Collector : public gp::DescriptorPool::ErrorCollector {
public:
    void AddError(const std::string& filename, const std::string& element, const gp::Message*, ErrorLocation,
                  const std::string& message) override {
        if (!text.empty()) text += "; ";
        text += filename + ": " + (element.empty() ? "" : element + ": ") + message;
    }
    std::string text;
};

int Load(lua_State* L) {
    PbState* st = StateOf(L);
    return Guarded(L, "pb.load", [&] {
        if (lua_type(L, 1) != LUA_TSTRING) {
            throw PbError("pb.load: expected descriptor set bytes, got " + TypeName(L, 1));
        }
        std::size_t n = 0;
        const char* data = lua_tolstring(L, 1, &n);
        gp::FileDescriptorSet set;
        if (n > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
            !set.ParseFromArray(data, static_cast<int>(n))) {
            throw PbError("pb.load: not a serialized FileDescriptorSet");
        }
        // Files may come in any order: build those whose imports are in place
        // until none is left.
        std::vector<const gp::FileDescriptorProto*> pending;
        for (const auto& f : set.file()) pending.push_back(&f);
        while (!pending.empty()) {
            bool progress = false;
            for (auto it = pending.begin(); it != pending.end();) {
                const gp::FileDescriptorProto& file = **it;
                bool ready = true;
                for (const auto& dep : file.dependency()) ready = ready && st->pool.FindFileByName(dep) != nullptr;
                if (!ready) {
                    ++it;
                    continue;
                }
                Collector errors;
                if (!st->pool.BuildFileCollectingErrors(file, &errors)) {
                    throw PbError("pb.load: " + (errors.text.empty() ? file.name() : errors.text));
                }
                it = pending.erase(it);
                progress = true;
            }
            if (!progress) {
                const gp::FileDescriptorProto& file = *pending.front();
                std::string missing;
                for (const auto& dep : file.dependency()) {
                    if (!st->pool.FindFileByName(dep)) missing = dep;
                }
                throw PbError("pb.load: " + file.name() + ": imports '" + missing + "', which is not loaded");
            }
        }
        lua_pushboolean(L, 1);
        return 1;
    });
}

int StateGc(lua_State* L) {
    static_cast<PbState*>(lua_touserdata(L, 1))->~PbState();
    return 0;
}

}  // namespace

int OpenPb(lua_State* L) {
    Guarded(L, "pb", [L] {
        new (lua_newuserdata(L, sizeof(PbState))) PbState();
        return 1;
    });
    lua_newtable(L);  // the state's metatable
    lua_pushcfunction(L, &StateGc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    const int state = lua_gettop(L);

    lua_newtable(L);
    const struct {
        const char* name;
        lua_CFunction fn;
    } functions[] = {{"load", &Load}, {"encode", &Encode}, {"decode", &Decode}};
    for (const auto& f : functions) {
        lua_pushvalue(L, state);
        lua_pushcclosure(L, f.fn, 1);
        lua_setfield(L, -2, f.name);
    }
    return 1;
}

}  // namespace ardel::lua
