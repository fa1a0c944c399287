#include "content/ab_loader.h"

#include <fstream>
#include <optional>

#include "engine/base/atomic_file.h"
#include "engine/base/application.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"

namespace ardel {

namespace fs = std::filesystem;
using engine::AssetBundle;
using engine::BundleManifest;
using engine::Log;

namespace {

using Cache = AbLoader::Cache;

// Main thread only, like every AbLoader call.
struct LoaderState {
    std::string currentModule = AbLoader::Hall;
    AbLoader::Manifests manifests;
    std::optional<Cache> cache;  // none before Init
};

LoaderState& State() {
    static LoaderState state;
    return state;
}

// The cache, created on first use by a load.
Cache& LoadCache() {
    auto& cache = State().cache;
    if (!cache) cache.emplace();
    return *cache;
}

// The view itself when it has no upper-case letter (the usual case, and no
// allocation), else a lower-cased copy in `buffer`.
std::string_view Lower(std::string_view s, std::string& buffer) {
    bool upper = false;
    for (char c : s) upper |= (c >= 'A' && c <= 'Z');
    if (!upper) return s;
    buffer.assign(s);
    for (char& c : buffer) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return buffer;
}

std::string LowerCopy(std::string_view s) {
    std::string buffer;
    return std::string(Lower(s, buffer));
}

// Bundle and module names come from scripts; as path parts they must stay
// inside their res folder.
bool SafeName(std::string_view s) {
    if (s.empty() || s.front() == '/' || s.find('\\') != std::string_view::npos || s.find('\0') != std::string_view::npos) {
        return false;
    }
    for (const auto& part : fs::path(s)) {
        if (part == "..") return false;
    }
    return true;
}

std::string DataRoot() { return engine::Application::persistentDataPath().string(); }
std::string PackageAssets() { return engine::Application::packagePath().string() + std::string(engine::AppPackage::kAssetsMark); }

std::shared_ptr<AssetBundle> Open(const std::string& hot, const std::string& builtIn) {
    std::error_code ec;
    if (fs::exists(hot, ec)) {
        // A hot-update copy that fails to open does not fall back to the built-in one.
        // The size is the file system's, taken before reserving anything: a
        // folder or other non-file there has no byte count to trust.
        if (!fs::is_regular_file(hot, ec)) return nullptr;
        const auto size = fs::file_size(hot, ec);
        if (ec) return nullptr;
        std::ifstream in(hot, std::ios::binary);
        if (!in) return nullptr;
        std::string bytes(static_cast<std::size_t>(size), '\0');
        if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return nullptr;
        return AssetBundle::LoadFromMemory(std::move(bytes));
    }
    return AssetBundle::LoadFromFile(builtIn);
}
}  // namespace

std::string AbLoader::GetBundlePath(std::string_view moduleName, std::string_view name) {
    return DataRoot() + "/upd/" + std::string(moduleName) + "/res/" + LowerCopy(name);
}
std::string AbLoader::GetBundlePath(std::string_view name) { return DataRoot() + "/upd/res/" + LowerCopy(name); }
std::string AbLoader::GetStreamAssetsBundlePath(std::string_view moduleName, std::string_view name) {
    return PackageAssets() + "/" + std::string(moduleName) + "/res/" + LowerCopy(name);
}
std::string AbLoader::GetStreamAssetsBundlePath(std::string_view name) { return PackageAssets() + "/res/" + LowerCopy(name); }

std::shared_ptr<AssetBundle> AbLoader::OpenBundleFile(std::string_view moduleName, std::string_view name) {
    std::string hot = GetBundlePath(moduleName, name);
    Log::Info("LoadAssetBundle==" + hot);
    if (!SafeName(moduleName) || !SafeName(name)) return nullptr;
    auto bundle = Open(hot, GetStreamAssetsBundlePath(moduleName, name));
    if (bundle) bundle->SetName(LowerCopy(name));
    return bundle;
}

std::shared_ptr<AssetBundle> AbLoader::OpenBundleFile(std::string_view name) {
    if (!SafeName(name)) return nullptr;
    auto bundle = Open(GetBundlePath(name), GetStreamAssetsBundlePath(name));
    if (bundle) bundle->SetName(LowerCopy(name));
    return bundle;
}

const std::string& AbLoader::CurrentModule() { return State().currentModule; }
void AbLoader::SetCurrentModule(std::string module) { State().currentModule = std::move(module); }

AssetBundle* AbLoader::LoadAB(std::string_view module, std::string_view bundleName) {
    Cache& cache = LoadCache();
    std::string buffer;
    std::string_view key = Lower(bundleName, buffer);
    if (auto it = cache.find(key); it != cache.end()) return it->second.get();
    auto bundle = OpenBundleFile(module, key);
    if (!bundle) return nullptr;  // not cached: the next request tries again
    auto* raw = bundle.get();
    cache.emplace(std::string(key), std::move(bundle));
    return raw;
}

AssetBundle* AbLoader::LoadAB(std::string_view bundleName) {
    Cache& cache = LoadCache();
    std::string buffer;
    std::string_view key = Lower(bundleName, buffer);
    if (auto it = cache.find(key); it != cache.end()) return it->second.get();
    auto bundle = OpenBundleFile(key);
    if (!bundle) return nullptr;
    auto* raw = bundle.get();
    cache.emplace(std::string(key), std::move(bundle));
    return raw;
}

const AbLoader::Manifests& AbLoader::RegisteredManifests() { return State().manifests; }

const std::pair<std::string, std::shared_ptr<BundleManifest>>* AbLoader::FindManifest(std::string_view module) {
    for (const auto& entry : State().manifests) {
        if (entry.first == module) return &entry;
    }
    return nullptr;
}

void AbLoader::RegisterManifest(const std::string& module, std::shared_ptr<BundleManifest> manifest) {
    auto& manifests = State().manifests;
    for (auto& entry : manifests) {
        if (entry.first == module) {
            entry.second = std::move(manifest);  // keeps its place in the order
            return;
        }
    }
    manifests.emplace_back(module, std::move(manifest));
}

namespace {
std::shared_ptr<BundleManifest> TakeManifest(AssetBundle& bundle) {
    std::shared_ptr<BundleManifest> manifest;
    if (!bundle.GetAllAssetNames().empty()) {
        try {
            manifest = std::dynamic_pointer_cast<BundleManifest>(bundle.LoadAsset(std::size_t{0}));
        } catch (const std::exception& e) {
            Log::Exception(e);  // a damaged manifest counts as none
        }
    }
    // Only the manifest stays in memory.
    bundle.Unload(false);
    return manifest;
}
}  // namespace

void AbLoader::LoadAssetBundleAsMainFest(const std::string& moduleName, const std::string& name) {
    auto bundle = OpenBundleFile(moduleName, name);
    if (!bundle) {
        Log::Info("LoadAssetBundleAsMainFest is null moduleName==" + moduleName);
        return;
    }
    Log::Info("LoadAssetBundleAsMainFest moduleName==" + moduleName);
    RegisterManifest(moduleName, TakeManifest(*bundle));
}

void AbLoader::LoadDefaultAssetBundleAsMainFest() {
    auto bundle = OpenBundleFile("res");
    if (!bundle) {
        Log::Info("LoadAssetBundleAsMainFest is null moduleName==" + Default);
        return;
    }
    Log::Info("LoadAssetBundleAsMainFest moduleName==" + Default);
    RegisterManifest(Default, TakeManifest(*bundle));
}

namespace {
// A build killed between the two renames of its swap (on a file system
// without an atomic exchange) leaves a module without res: put the old one back.
void RepairPackageBundles() {
    std::error_code ec;
    const fs::path assets = engine::Application::packagePath() / "assets";
    if (!fs::is_directory(assets, ec)) return;
    engine::RepairInterruptedExchange(assets / "res");
    for (fs::directory_iterator it(assets, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->path().filename().string().starts_with(".")) {
            engine::RepairInterruptedExchange(it->path() / "res");
        }
    }
}
}  // namespace

void AbLoader::Init() {
    RepairPackageBundles();
    State().cache.emplace();
    LoadAssetBundleAsMainFest(Hall, "res");
    LoadDefaultAssetBundleAsMainFest();
    if (FindManifest(Default)) {
        SetCurrentModule(Default);
    } else if (FindManifest(Hall)) {
        SetCurrentModule(Hall);
    }
}

std::shared_ptr<engine::Asset> AbLoader::LoadFromModule(std::string_view module, std::string_view name) {
    const auto* entry = FindManifest(module);
    if (!entry || !entry->second) return nullptr;
    for (const auto& dep : entry->second->GetAllDependencies(name)) LoadAB(module, dep);
    auto* bundle = LoadAB(module, name);
    return bundle ? bundle->mainAsset() : nullptr;
}

std::shared_ptr<engine::Asset> AbLoader::LoadFromBundleImmediate(std::string_view module, std::string_view name) {
    if (auto asset = LoadFromModule(module, name)) return asset;
    std::string lowered = LowerCopy(name);
    for (const auto& [other, manifest] : State().manifests) {
        if (other == CurrentModule() || !manifest) continue;
        const auto& all = manifest->GetAllAssetBundles();
        if (std::find(all.begin(), all.end(), lowered) != all.end()) return LoadFromModule(other, name);
    }
    return nullptr;
}

std::shared_ptr<engine::Asset> AbLoader::LoadFromBundleImmediate(std::string_view name) {
    const std::string& current = CurrentModule();
    const auto* entry = FindManifest(current);
    if (!entry) {
        Log::Info("LoadFromBundleImmediate manifest is null module= " + current + "  name" + std::string(name));
        return nullptr;
    }
    if (!entry->second) return nullptr;
    for (const auto& dep : entry->second->GetAllDependencies(name)) LoadAB(dep);
    auto* bundle = LoadAB(name);
    return bundle ? bundle->mainAsset() : nullptr;
}

engine::SceneObject* AbLoader::load(std::string_view moduleName, std::string_view name) {
    auto tmpl = std::dynamic_pointer_cast<engine::Template>(LoadFromBundleImmediate(moduleName, name));
    if (!tmpl) return nullptr;
    return engine::Engine::Current().Instantiate(tmpl->description(), nullptr, tmpl->source());
}

// The cache key alone names the bundle: the module plays no part.
void AbLoader::UnloadCached(std::string_view bundleName, bool unloadAllLoadedObjects) {
    auto& cache = State().cache;
    if (!cache) return;
    std::string buffer;
    auto it = cache->find(Lower(bundleName, buffer));
    if (it == cache->end()) return;
    auto bundle = std::move(it->second);
    cache->erase(it);
    bundle->Unload(unloadAllLoadedObjects);
}

void AbLoader::UnLoadAB(std::string_view module, std::string_view bundleName, bool /*unloadAllLoadedObjects*/) {
    const auto* entry = FindManifest(module);
    if (!entry) {
        Log::Info("LoadFromBundleImmediate manifest is null " + std::string(module));
        return;
    }
    if (!entry->second) return;
    // Loaded objects are never destroyed this way, whatever the caller asked.
    for (const auto& dep : entry->second->GetAllDependencies(bundleName)) UnloadCached(dep, false);
    UnloadCached(bundleName, false);
}

void AbLoader::UnLoadAB(std::string_view module, const std::vector<std::string>& abList, bool /*unloadAllLoadedObjects*/) {
    for (const auto& name : abList) UnLoadAB(module, name, false);
}

void AbLoader::UnLoadAllAB(bool unloadAllLoadedObjects) {
    auto& cache = State().cache;
    if (!cache) return;
    for (const auto& [key, bundle] : *cache) Log::Info("UnLoadAllAB key " + key);
    for (const auto& [key, bundle] : *cache) {
        Log::Info("UnLoadAllAB value " + (bundle ? bundle->ToString() : std::string("null")));
        if (bundle) bundle->Unload(unloadAllLoadedObjects);
    }
    cache->clear();
}

std::vector<std::string> AbLoader::GetAllABList() {
    std::vector<std::string> out;
    const auto& cache = State().cache;
    if (!cache) return out;
    out.reserve(cache->size());
    for (const auto& [key, bundle] : *cache) out.push_back(key);
    return out;
}

void AbLoader::Reset() { State() = LoaderState{}; }

}  // namespace ardel
