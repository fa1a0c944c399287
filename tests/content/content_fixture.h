#pragma once
// A content, data and package folder per test, and bundles built from small
// source trees with the real builder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "content/ab_loader.h"
#include "content/bundle_builder.h"
#include "engine/base/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"
#include "support/temp_dir.h"

namespace ardel::testing {

namespace fs = std::filesystem;

class ContentFixture : public ::testing::Test {
public:
    ContentFixture() : engine(std::make_unique<engine::FixedClock>(0.02)) {
        fs::create_directories(dir / "content/Resources");
        fs::create_directories(dir / "package/assets");
        engine::Application::SetContentPath(dir / "content");
        engine::Application::SetPersistentDataPath(dir / "data");
        engine::Application::SetPackagePath(dir / "package");
        engine::AppPackage::Reset();
        AbLoader::Reset();
        engine::AssetStore::ReleaseUnused();  // what earlier tests left
        engine::Log::SetSink([this](const engine::LogEntry& e) { logs.push_back(e.condition); });
    }
    ~ContentFixture() override {
        AbLoader::UnLoadAllAB(true);
        AbLoader::Reset();
        engine::AppPackage::Reset();
        engine::AssetStore::ReleaseUnused();
        engine::Log::SetSink(nullptr);
    }

    static void Put(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Builds bundles from {"bundle/File.ext": content} into the package
    // (built-in) or the hot-update folder; module nullopt is the module-less set.
    void Bundles(const std::map<std::string, std::string>& files, const std::optional<std::string>& module, bool hot = false) {
        fs::path src = dir / ("src" + std::to_string(++m_sources));
        for (const auto& [rel, bytes] : files) Put(src / rel, bytes);
        bundle_tool::Build(src, hot ? dir / "data/upd" : dir / "package/assets", module);
    }
    static std::string Text(const std::shared_ptr<engine::Asset>& asset) {
        auto* t = dynamic_cast<engine::TextAsset*>(asset.get());
        return t ? t->text() : std::string("<no text>");
    }
    bool Logged(const std::string& line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }

    engine::Engine engine;
    testsupport::TempDir tmp{"content"};
    fs::path dir = tmp.path();
    std::vector<std::string> logs;

private:
    int m_sources = 0;
};

}  // namespace ardel::testing
