// The script loader: the bytes a container decrypts to (or the container
// itself, selector bit 0) loaded through the environment's loader and run
// under an instruction budget, with the process-changing libraries removed.
#include <lua.hpp>  // with luajit.h, inside extern "C"

#include <span>

#include "bridge/lua_env.h"
#include "content/encrypt.h"
#include "core/common_utils.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string g_chunk;

void Budget(lua_State* L, lua_Debug*) { luaL_error(L, "instruction budget spent"); }

int StartBudget(lua_State* L) {
    lua_sethook(L, &Budget, LUA_MASKCOUNT, 100000);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ardel::fuzz::QuietLog();
    ardel::Encrypt::SetKey("fuzz-key");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = ardel::fuzz::View(data, size);
    const bool container = ardel::fuzz::TakeSelector(bytes) & 1;
    if (container) {
        auto plain = ardel::Encrypt::DeEnOneLua(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        if (!plain) return 0;
        g_chunk.assign(plain->begin(), plain->end());
    } else {
        g_chunk.assign(bytes);
    }
    g_chunk = *ardel::Common::RemoveBOMRetByte(g_chunk);

    ardel::lua::LuaEnv env;
    env.AddLoader([](const std::string&) { return std::optional<std::string>(g_chunk); });
    lua_State* L = env.state();
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);  // count hooks need the interpreter
    lua_register(L, "__start_budget", &StartBudget);
    ardel::fuzz::Expect<ardel::lua::LuaError>([&] {
        env.Run(R"(
            local find = package.loaders[#package.loaders]
            os, io, debug, jit, ffi, require, package, load, loadstring, dofile, loadfile, collectgarbage =
                nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil
            local ok, chunk = pcall(find, "fuzzed")
            if ok and type(chunk) == "function" then
                __start_budget()
                pcall(chunk)
            end
        )", "fuzz");
    });
    return 0;
}
