// Bundle loading: a cached bundle with ten dependencies against eleven plain
// lookups in the cache's map type, and opening a 4 MiB bundle from the app
// package (in place) against the hot-update path (read whole, then opened).
#include <benchmark/benchmark.h>

#include "bench/bench_report.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "content/ab_loader.h"
#include "content/bundle_builder.h"
#include "engine/base/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/base/log.h"
#include "engine/assets/zip_view.h"

namespace {

namespace fs = std::filesystem;
using ardel::AbLoader;

fs::path Root() {
    static const fs::path root = [] {
        auto dir = fs::temp_directory_path() / "ardel-content-bench";
        fs::remove_all(dir);
        auto put = [](const fs::path& f, const std::string& bytes) {
            fs::create_directories(f.parent_path());
            std::ofstream(f, std::ios::binary) << bytes;
        };
        // main depends on dep0..dep9; big holds a small first asset and 4 MiB.
        std::string deps;
        for (int i = 0; i < 10; ++i) {
            put(dir / "src" / ("dep" + std::to_string(i)) / "D.txt", "dep");
            deps += std::string(i ? ", " : "") + "\"dep" + std::to_string(i) + "\"";
        }
        put(dir / "src/main/Main.txt", "main");
        put(dir / "src/main/bundle.json", "{\"dependencies\": [" + deps + "]}");
        put(dir / "src/big/A.txt", "first");
        std::string payload(4u << 20, '\0');
        for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 2654435761u >> 24);
        put(dir / "src/big/Z.bytes", payload);
        ardel::bundle_tool::Build(dir / "src", dir / "pkgdir/assets", "vesk");
        // The app package as a zip with stored entries, and the hot-update copy.
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& e : fs::recursive_directory_iterator(dir / "pkgdir")) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            entries.emplace_back(fs::relative(e.path(), dir / "pkgdir").generic_string(),
                                 std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        }
        std::sort(entries.begin(), entries.end());
        put(dir / "app.zip", ardel::engine::WriteStoredZip(entries));
        fs::create_directories(dir / "data/upd/vesk/res");
        fs::copy_file(dir / "pkgdir/assets/vesk/res/big", dir / "data/upd/vesk/res/big");
        ardel::engine::Application::SetPackagePath(dir / "app.zip");
        ardel::engine::Application::SetPersistentDataPath(dir / "data");
        ardel::engine::Log::SetSink([](const ardel::engine::LogEntry&) {});
        return dir;
    }();
    return root;
}

void BM_LoadCachedBundle(benchmark::State& state) {
    Root();
    AbLoader::Init();
    if (!AbLoader::LoadFromBundleImmediate("vesk", "main") || AbLoader::GetAllABList().size() != 11) {
        state.SkipWithError("bundles did not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(AbLoader::LoadFromBundleImmediate("vesk", "main"));
    AbLoader::UnLoadAllAB(false);
}
BENCHMARK(BM_LoadCachedBundle);

void BM_MapLookup11(benchmark::State& state) {
    AbLoader::Cache cache;
    std::vector<std::string> keys;
    for (int i = 0; i < 10; ++i) keys.push_back("dep" + std::to_string(i));
    keys.push_back("main");
    for (const auto& k : keys) cache.emplace(k, nullptr);
    for (auto _ : state) {
        for (const auto& k : keys) benchmark::DoNotOptimize(cache.find(k));
    }
}
BENCHMARK(BM_MapLookup11);

// Both through the loader: open "big" of module vesk (its first asset is
// tiny, so the time is the opening), then unload it.
void OpenThroughLoader(benchmark::State& state, const fs::path& data, bool expectOwned) {
    auto root = Root();
    ardel::engine::Application::SetPersistentDataPath(root / data);
    AbLoader::Init();
    for (auto _ : state) {
        auto asset = AbLoader::LoadFromBundleImmediate("vesk", "big");
        auto bundles = ardel::engine::AssetBundle::GetAllLoadedAssetBundles();
        if (!asset || bundles.size() != 1 || bundles[0]->ownsBytes() != expectOwned) {
            state.SkipWithError("bundle did not open as expected");
            break;
        }
        AbLoader::UnLoadAB("vesk", "big", false);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (4 << 20));
    ardel::engine::Application::SetPersistentDataPath(root / "data");
}

void BM_OpenBundleFromPackage(benchmark::State& state) { OpenThroughLoader(state, "nodata", false); }
BENCHMARK(BM_OpenBundleFromPackage);

void BM_OpenBundleFromHotUpdate(benchmark::State& state) { OpenThroughLoader(state, "data", true); }
BENCHMARK(BM_OpenBundleFromHotUpdate);

}  // namespace

int main(int argc, char** argv) {
    int rc = ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        const auto* cached = r.Find("BM_LoadCachedBundle");
        const auto* lookups = r.Find("BM_MapLookup11");
        if (cached && lookups && lookups->time > 0) {
            std::printf("cached bundle load: %.1f ns; eleven map lookups: %.1f ns; ratio: %.2f (limit 2)\n", cached->time,
                        lookups->time, cached->time / lookups->time);
        }
        const auto* package = r.Find("BM_OpenBundleFromPackage");
        const auto* hot = r.Find("BM_OpenBundleFromHotUpdate");
        if (package && hot && package->time > 0) {
            std::printf("open 4 MiB bundle: package (in place) %.1f us; hot update (read whole) %.1f us; ratio hot/package: %.1f\n",
                        package->time / 1e3, hot->time / 1e3, hot->time / package->time);
        }
    });
    fs::remove_all(fs::temp_directory_path() / "ardel-content-bench");
    return rc;
}
