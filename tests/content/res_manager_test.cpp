// ResManager's service node and its script loading, over a per-test content
// and data folder: one ResManager under the Ardel object, LoadLua preferring
// the hot-update copy (a corrupt one does not fall back to the built-in), and
// the byte order mark it drops.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/encrypt.h"
#include "content/res_manager.h"
#include "engine/base/application.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"
#include "support/temp_dir.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;

class ResManagerLuaTest : public ::testing::Test {
public:
    ResManagerLuaTest() : engine(std::make_unique<engine::FixedClock>(0.02)) {
        fs::create_directories(dir / "content/Resources");
        engine::Application::SetContentPath(dir / "content");
        engine::Application::SetPersistentDataPath(dir / "data");
        Encrypt::SetKey("res test key");
        engine.CreateObject("Ardel");
        engine::Log::SetSink([](const engine::LogEntry&) {});
    }
    ~ResManagerLuaTest() override {
        engine::Log::SetSink(nullptr);
    }
    void Put(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string Enc(const std::string& plain) {
        auto out = Encrypt::EnOneLua(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
        return std::string(out.begin(), out.end());
    }
    // Built-in scripts carry an extra suffix, so bom.lua is stored as bom.lua.bytes; hot-update
    // copies keep the plain name.
    fs::path BuiltIn(const std::string& rel) { return dir / "content/Resources" / (rel + ".bytes"); }
    fs::path Hot(const std::string& rel) { return dir / "data/upd" / rel; }

    engine::Engine engine;
    testsupport::TempDir tmp{"res"};
    fs::path dir = tmp.path();
};

TEST_F(ResManagerLuaTest, GetInstanceCreatesOneServiceNode) {
    auto* a = ResManager::GetInstance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, ResManager::GetInstance());
    EXPECT_EQ(a->sceneObject()->path(), "Ardel/ResManager");
    engine.DestroyImmediate(a->sceneObject());
    auto* b = ResManager::GetInstance();
    ASSERT_NE(b, nullptr);
    // A new node could reuse the old address, so the test checks that it is alive rather than
    // comparing pointers.
    EXPECT_FALSE(b->destroyed());
}

TEST_F(ResManagerLuaTest, HotUpdateCopyComesFirstAndACorruptOneDoesNotFallBack) {
    auto* res = ResManager::GetInstance();
    const std::string rel = "LuaScripts/ui/main/view.lua";
    EXPECT_EQ(ResManager::LuaRelativePath("ui.main.view"), rel);
    // With no copy in either place the load throws. A copy that exists but can't be decrypted
    // gives an empty optional instead, even though the built-in one is still good.
    EXPECT_THROW(res->LoadLua("ui.main.view"), std::runtime_error);

    Put(BuiltIn(rel), Enc("return 'built-in'"));
    EXPECT_EQ(res->LoadLua("ui.main.view"), "return 'built-in'");

    Put(Hot(rel), Enc("return 'hot'"));
    EXPECT_EQ(res->LoadLua("ui.main.view"), "return 'hot'");

    Put(Hot(rel), "plain text is not a container");
    EXPECT_EQ(res->LoadLua("ui.main.view"), std::nullopt);
}

TEST_F(ResManagerLuaTest, LoadLuaDropsOneByteOrderMark) {
    auto* res = ResManager::GetInstance();
    Put(BuiltIn("LuaScripts/bom.lua"), Enc("\xEF\xBB\xBFreturn 1"));
    Put(BuiltIn("LuaScripts/onlybom.lua"), Enc("\xEF\xBB\xBF"));
    EXPECT_EQ(res->LoadLua("bom"), "return 1");
    // The mark is dropped only when something follows it; a script of just these three bytes comes
    // back whole. GetLuaFile decrypts too but leaves the mark in place.
    EXPECT_EQ(res->LoadLua("onlybom"), "\xEF\xBB\xBF");
    EXPECT_EQ(res->GetLuaFile("bom"), "\xEF\xBB\xBFreturn 1");
}

}  // namespace
}  // namespace ardel
