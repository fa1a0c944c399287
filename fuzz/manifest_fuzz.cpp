// Manifest reading as the bundle loader does it: the bytes are a module's
// hot-update manifest bundle "res"; the loader registers its manifest and
// looks bundles up in it. Selector bit 0 set: the bytes are the manifest
// JSON itself.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "content/ab_loader.h"
#include "engine/base/application.h"
#include "engine/assets/assets.h"
#include "fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {
fs::path g_dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ardel::fuzz::QuietLog();
    g_dir = fs::temp_directory_path() / ("ardel-fuzz-manifest-" + std::to_string(::getpid()));
    fs::create_directories(g_dir / "data/upd/m/res");
    fs::create_directories(g_dir / "package");
    fs::create_directories(g_dir / "content");
    ardel::engine::Application::SetContentPath(g_dir / "content");
    ardel::engine::Application::SetPersistentDataPath(g_dir / "data");
    ardel::engine::Application::SetPackagePath(g_dir / "package");
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = ardel::fuzz::View(data, size);
    const unsigned char selector = ardel::fuzz::TakeSelector(bytes);
    using namespace ardel::engine;
    if (selector & 1) {
        ardel::fuzz::Expect<AssetError>([&] {
            auto asset = DecodeAsset("m", AssetKind::Manifest, bytes, {}, "fuzz.manifest.json");
            auto manifest = std::dynamic_pointer_cast<BundleManifest>(asset);
            if (!manifest) __builtin_trap();
            for (const auto& b : manifest->GetAllAssetBundles()) (void)manifest->GetAllDependencies(b);
            (void)manifest->ToJson().dump();
        });
        return 0;
    }
    {
        std::ofstream out(g_dir / "data/upd/m/res/res", std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ardel::AbLoader::Reset();
    ardel::AbLoader::Init();
    ardel::fuzz::Expect<AssetError>([&] {
        ardel::AbLoader::LoadAssetBundleAsMainFest("m", "res");
        if (const auto* entry = ardel::AbLoader::FindManifest("m"); entry && entry->second) {
            for (const auto& b : entry->second->GetAllAssetBundles())
                (void)ardel::AbLoader::LoadFromBundleImmediate("m", b);
        }
    });
    ardel::AbLoader::UnLoadAllAB(true);
    return 0;
}
