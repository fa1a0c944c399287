// Scripts from content are loaded as text only: compiled chunks, which the VM
// runs unchecked, are a load error whether they come through the script
// loader (require) or are run directly, sealed in the container or not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bridge/lua_env.h"
#include "content/encrypt.h"
#include "content/res_manager.h"
#include "engine/base/application.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"
#include "support/temp_dir.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class ScriptTextOnlyTest : public ::testing::Test {
public:
    ScriptTextOnlyTest() : engine(std::make_unique<engine::FixedClock>(0.02)) {
        fs::create_directories(dir / "content/Resources");
        engine::Application::SetContentPath(dir / "content");
        engine::Application::SetPersistentDataPath(dir / "data");
        Encrypt::SetKey("text only key");
        engine.CreateObject("Ardel");
        engine::Log::SetSink([](const engine::LogEntry&) {});
        env.AddLoader([](const std::string& name) { return ResManager::GetInstance()->LoadLua(name); });
    }
    ~ScriptTextOnlyTest() override {
        engine::Log::SetSink(nullptr);
    }
    void PutScript(const std::string& name, const std::string& plain) {
        auto sealed = Encrypt::EnOneLua(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
        const fs::path file = dir / "data/upd/LuaScripts" / (name + ".lua");
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(sealed.data()),
                                                    static_cast<std::streamsize>(sealed.size()));
    }
    std::string Compiled(const std::string& source) {
        lua_State* L = env.state();
        lua_pushlstring(L, source.data(), source.size());
        lua_setglobal(L, "SOURCE");
        return env.Run<std::string>("return string.dump(assert(loadstring(SOURCE)))", "dump");
    }

    engine::Engine engine;
    lua::LuaEnv env;
    testsupport::TempDir tmp{"textonly"};
    fs::path dir = tmp.path();
};

TEST_F(ScriptTextOnlyTest, TextScriptsLoadThroughTheLoaderAndDirectly) {
    PutScript("plain", "return 40 + 2");
    EXPECT_EQ(env.Run<int>("return require 'plain'", "main"), 42);
    EXPECT_EQ(env.Run<int>(*ResManager::GetInstance()->LoadLua("plain"), "plain"), 42);
}

TEST_F(ScriptTextOnlyTest, CompiledOrDamagedCompiledChunksAreLoadErrors) {
    const std::string compiled = Compiled("return 40 + 2");
    ASSERT_EQ(compiled.rfind("\x1bLJ", 0), 0u) << "not LuaJIT bytecode";
    std::string damaged = compiled;
    for (std::size_t i = 5; i < damaged.size(); i += 3) damaged[i] = static_cast<char>(damaged[i] ^ 0xA5);
    for (const auto& [what, chunk] : {std::pair{"compiled", compiled}, std::pair{"damaged", damaged}}) {
        SCOPED_TRACE(what);
        PutScript("forged", chunk);
        try {
            env.Run("package.loaded.forged = nil; return require 'forged'", "main");
            ADD_FAILURE() << "the chunk was loaded";
        } catch (const lua::LuaError& e) {
            EXPECT_THAT(e.what(), HasSubstr("chunk with wrong mode"));
        }
        // Run directly, as the bootstrap script is.
        EXPECT_THROW(env.Run(*ResManager::GetInstance()->LoadLua("forged"), "forged"), lua::LuaError);
    }
    EXPECT_EQ(env.Run<int>("return 1 + 1", "after"), 2) << "the environment is still usable";
}

}  // namespace
}  // namespace ardel
