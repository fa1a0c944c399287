// The native modules scripts require: lpeg, rapidjson, ffi and pb. The pb
// cases load a descriptor set built here in code (test.Foo, with every kind
// of field the module handles), not one compiled from a .proto file.
#include <gtest/gtest.h>
#include <google/protobuf/descriptor.pb.h>

#include <string>

#include "bridge/lua_env.h"
#include "bridge/modules.h"

namespace ardel::lua {
namespace {

namespace gp = google::protobuf;

class ModulesTest : public ::testing::Test {
protected:
    ModulesTest() { AddNativeModules(env); }
    LuaEnv env;
};

TEST_F(ModulesTest, LpegMatches) {
    EXPECT_FALSE(env.Run<std::string>("return require('lpeg').version()", "m").empty());
    EXPECT_EQ(env.Run<int>("local lpeg = require('lpeg') return lpeg.match(lpeg.R('09')^1, '123abc')", "m"), 4);
}

TEST_F(ModulesTest, RapidjsonRoundTripAndNull) {
    env.Run(R"(
        json = require('rapidjson')
        local s = json.encode({name = 'a"b', list = {1, 2, 3}, flag = true})
        back = json.decode(s)
        withNull = json.decode('{"x": null}')
    )", "json");
    EXPECT_EQ(env.Run<std::string>("return back.name", "m"), "a\"b");
    EXPECT_EQ(env.Run<int>("return #back.list + back.list[3]", "m"), 6);
    EXPECT_TRUE(env.Run<bool>("return back.flag", "m"));
    EXPECT_TRUE(env.Run<bool>("return withNull.x == json.null and json.null ~= nil", "m"));
    EXPECT_EQ(env.Run<std::string>("return json.encode({json.null})", "m"), "[null]");
    EXPECT_THROW(env.Run("json.decode('{bad')", "m"), LuaError);
}

TEST_F(ModulesTest, FfiIsLuaJitsOwn) {
    EXPECT_EQ(env.Run<int>("local ffi = require('ffi') local a = ffi.new('int[3]', {4, 5, 6}) return a[0] + a[2]", "m"),
              10);
}

TEST_F(ModulesTest, ModulesAreNotLoadedUntilRequired) {
    EXPECT_TRUE(env.Run<bool>("return package.loaded.rapidjson == nil and package.loaded.pb == nil", "m"));
}

// test.Foo with every kind of field the module handles.
std::string DescriptorSet() {
    gp::FileDescriptorProto file;
    file.set_name("test.proto");
    file.set_package("test");
    file.set_syntax("proto3");
    auto* kind = file.add_enum_type();
    kind->set_name("Kind");
    const char* kinds[] = {"KIND_NONE", "KIND_A", "KIND_B"};
    for (int i = 0; i < 3; ++i) {
        auto* v = kind->add_value();
        v->set_name(kinds[i]);
        v->set_number(i);
    }
    using F = gp::FieldDescriptorProto;
    auto add = [](gp::DescriptorProto* m, const char* name, int number, F::Type type, F::Label label,
                  const char* typeName = nullptr) {
        auto* f = m->add_field();
        f->set_name(name);
        f->set_number(number);
        f->set_type(type);
        f->set_label(label);
        if (typeName) f->set_type_name(typeName);
    };
    auto* item = file.add_message_type();
    item->set_name("Item");
    add(item, "name", 1, F::TYPE_STRING, F::LABEL_OPTIONAL);
    add(item, "count", 2, F::TYPE_INT32, F::LABEL_OPTIONAL);

    auto* foo = file.add_message_type();
    foo->set_name("Foo");
    add(foo, "id", 1, F::TYPE_INT32, F::LABEL_OPTIONAL);
    add(foo, "title", 2, F::TYPE_STRING, F::LABEL_OPTIONAL);
    add(foo, "blob", 3, F::TYPE_BYTES, F::LABEL_OPTIONAL);
    add(foo, "nums", 4, F::TYPE_INT64, F::LABEL_REPEATED);
    add(foo, "item", 5, F::TYPE_MESSAGE, F::LABEL_OPTIONAL, ".test.Item");
    add(foo, "items", 6, F::TYPE_MESSAGE, F::LABEL_REPEATED, ".test.Item");
    add(foo, "kind", 7, F::TYPE_ENUM, F::LABEL_OPTIONAL, ".test.Kind");
    add(foo, "flag", 8, F::TYPE_BOOL, F::LABEL_OPTIONAL);
    add(foo, "ratio", 9, F::TYPE_DOUBLE, F::LABEL_OPTIONAL);
    add(foo, "tags", 10, F::TYPE_MESSAGE, F::LABEL_REPEATED, ".test.Foo.TagsEntry");
    auto* entry = foo->add_nested_type();
    entry->set_name("TagsEntry");
    entry->mutable_options()->set_map_entry(true);
    add(entry, "key", 1, F::TYPE_STRING, F::LABEL_OPTIONAL);
    add(entry, "value", 2, F::TYPE_INT32, F::LABEL_OPTIONAL);

    gp::FileDescriptorSet set;
    *set.add_file() = file;
    return set.SerializeAsString();
}

class PbTest : public ModulesTest {
protected:
    PbTest() {
        env.Globals().Set("descriptors", DescriptorSet());
        EXPECT_TRUE(env.Run<bool>("pb = require('pb') return pb.load(descriptors)", "pb"));
    }
    std::string ErrorOf(const std::string& code) {
        try {
            env.Run(code, "pb");
        } catch (const LuaError& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(PbTest, RoundTrip) {
    env.Run(R"(
        local bytes = pb.encode('test.Foo', {
            id = 7, title = 'hello', blob = 'a\0b', nums = {1, 2, 9007199254740992},
            item = {name = 'one', count = 1}, items = {{name = 'x'}, {name = 'y', count = 3}},
            kind = 'KIND_B', flag = true, ratio = 0.5, tags = {red = 1, blue = 2},
        })
        m = pb.decode('test.Foo', bytes)
    )", "pb");
    const struct {
        const char* expr;
        const char* expected;
    } cases[] = {
        {"m.id", "7"}, {"m.title", "hello"}, {"#m.blob .. m.blob:sub(3)", "3b"},
        {"#m.nums .. ',' .. m.nums[2]", "3,2"}, {"m.nums[3] == 2^53", "true"},
        {"m.item.name .. m.item.count", "one1"}, {"#m.items .. m.items[1].name .. m.items[2].count", "2x3"},
        {"m.items[1].count", "0"}, {"m.kind", "2"}, {"m.flag", "true"}, {"m.ratio", "0.5"},
        {"m.tags.red + m.tags.blue", "3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(env.Run<std::string>(std::string("return tostring(") + c.expr + ")", "pb"), c.expected) << c.expr;
    }
}

TEST_F(PbTest, AbsentFieldsDecodeAsDefaultsOrNil) {
    env.Run("m = pb.decode('test.Foo', pb.encode('test.Foo', {}))", "pb");
    EXPECT_EQ(env.Run<std::string>("return tostring(m.id) .. tostring(m.title == '') .. tostring(m.flag)", "pb"),
              "0truefalse");
    EXPECT_TRUE(env.Run<bool>("return m.item == nil and m.nums == nil", "pb"));
}

TEST_F(PbTest, ErrorsNameTypeAndField) {
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"pb.encode('test.Foo', {id = 'x'})", "pb.encode: test.Foo.id: expected number, got string"},
        {"pb.encode('test.Foo', {item = {count = {}}})", "pb.encode: test.Foo.item.count: expected number, got table"},
        {"pb.encode('test.Foo', {items = {{}, {name = 5}}})", "pb.encode: test.Foo.items[2].name: expected string, got number"},
        {"pb.encode('test.Foo', {id = 1.5})", "pb.encode: test.Foo.id: 1.500000 is not a valid signed 32-bit integer"},
        {"pb.encode('test.Foo', {kind = 'KIND_Z'})", "pb.encode: test.Foo.kind: unknown value 'KIND_Z' of test.Kind"},
        {"pb.encode('test.Foo', {nope = 1})", "pb.encode: test.Foo: no field 'nope' in test.Foo"},
        {"pb.encode('test.X', {})", "pb.encode: unknown type 'test.X'"},
        {"pb.decode('X', '')", "pb.decode: unknown type 'X'"},
        {"pb.decode('test.Foo', '\\255\\255\\255')", "pb.decode: test.Foo: invalid message data"},
        {"pb.load('garbage')", "pb.load: not a serialized FileDescriptorSet"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.code), c.expected) << c.code;
}

TEST_F(PbTest, LoadingTheSameSetAgainIsAccepted) {
    EXPECT_TRUE(env.Run<bool>("return pb.load(descriptors)", "pb"));
}

TEST_F(PbTest, LoadReportsAMissingImport) {
    gp::FileDescriptorSet set;
    auto* file = set.add_file();
    file->set_name("needs.proto");
    file->add_dependency("absent.proto");
    env.Globals().Set("needs", set.SerializeAsString());
    EXPECT_EQ(ErrorOf("pb.load(needs)"), "pb.load: needs.proto: imports 'absent.proto', which is not loaded");
}

}  // namespace
}  // namespace ardel::lua
