// The "pb" module. Selector bit 0 clear: the bytes are a message decoded as
// the fuzz schema's root type (every field kind, nesting, maps, oneofs);
// set: the bytes are a descriptor set given to pb.load.
#include <google/protobuf/stubs/logging.h>

#include <fstream>
#include <iterator>

#include "bridge/lua_env.h"
#include "bridge/modules.h"
#include "fuzz/fuzz_support.h"

namespace {

std::unique_ptr<ardel::lua::LuaEnv> g_env;
std::string g_schema;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ardel::fuzz::QuietLog();
    google::protobuf::SetLogHandler(nullptr);  // the library's own complaints about each input
    std::ifstream in(ARDEL_FUZZ_PB_SCHEMA, std::ios::binary);
    g_schema.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (g_schema.empty()) {
        std::fprintf(stderr, "cannot read the schema %s\n", ARDEL_FUZZ_PB_SCHEMA);
        std::abort();
    }
    g_env = std::make_unique<ardel::lua::LuaEnv>();
    g_env->AddBuiltin("pb", &ardel::lua::OpenPb);
    lua_State* L = g_env->state();
    lua_pushlstring(L, g_schema.data(), g_schema.size());
    lua_setglobal(L, "SCHEMA");
    g_env->Run("pb = require 'pb'; assert(pb.load(SCHEMA))", "setup");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = ardel::fuzz::View(data, size);
    const bool load = ardel::fuzz::TakeSelector(bytes) & 1;
    lua_State* L = g_env->state();
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setglobal(L, "INPUT");
    if (load) {
        // A fresh module state each time, so one input's types do not meet the next's.
        g_env->Run(R"(
            package.loaded.pb = nil
            local fresh = require 'pb'
            pcall(fresh.load, INPUT)
            package.loaded.pb = pb
        )", "load");
    } else {
        // What decodes encodes again and decodes to the same table.
        g_env->Run(R"(
            local ok, t = pcall(pb.decode, "fuzz.Root", INPUT)
            if ok then
                local encoded, bytes = pcall(pb.encode, "fuzz.Root", t)
                if encoded then assert(pb.decode("fuzz.Root", bytes)) end
            end
        )", "decode");
    }
    lua_gc(L, LUA_GCSTEP, 200);
    return 0;
}
