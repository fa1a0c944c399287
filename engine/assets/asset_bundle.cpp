#include "engine/assets/asset_bundle.h"

#include <algorithm>
#include <map>

#include "engine/base/application.h"
#include "engine/base/log.h"

namespace ardel::engine {

namespace {
bool SafeRelative(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    for (const auto& part : std::filesystem::path(path)) {
        if (part == ".." || part == ".") return false;
    }
    return true;
}

// The mapped package zip and its entry index, kept while the path stays the same.
struct PackageZip {
    std::filesystem::path path;
    Blob blob;
    std::unordered_map<std::string, ZipEntry> entries;
};
std::shared_ptr<PackageZip>& PackageSlot() {
    static std::shared_ptr<PackageZip> slot;
    return slot;
}

std::shared_ptr<PackageZip> OpenPackageZip() {
    const auto& path = Application::packagePath();
    auto& slot = PackageSlot();
    if (slot && slot->path == path) return slot;
    slot.reset();
    auto pkg = std::make_shared<PackageZip>();
    pkg->path = path;
    pkg->blob = Blob::Map(MappedFile::Open(path));
    if (!pkg->blob) return nullptr;
    auto view = ZipView::Parse(pkg->blob.bytes);
    if (!view) {
        Log::Error("app package is not a zip archive: " + path.string());
        return nullptr;
    }
    for (const auto& e : view->entries()) pkg->entries.emplace(e.name, e);
    slot = pkg;
    return pkg;
}

std::vector<AssetBundle*>& Loaded() {
    static std::vector<AssetBundle*> loaded;
    return loaded;
}
}  // namespace

std::optional<std::string> AppPackage::AssetOf(std::string_view path) {
    auto at = path.find(kAssetsMark);
    if (at == std::string_view::npos) return std::nullopt;
    auto rest = path.substr(at + kAssetsMark.size());
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    return std::string(rest);
}

std::optional<Blob> AppPackage::ReadAsset(std::string_view relative) {
    // Asset paths are names inside the package, never a way out of it.
    if (!SafeRelative(relative)) return std::nullopt;
    const auto& pkg = Application::packagePath();
    std::error_code ec;
    if (std::filesystem::is_directory(pkg, ec)) {
        auto blob = Blob::Map(MappedFile::Open(pkg / "assets" / std::filesystem::path(relative)));
        if (!blob) return std::nullopt;
        return blob;
    }
    auto zip = OpenPackageZip();
    if (!zip) return std::nullopt;
    auto it = zip->entries.find("assets/" + std::string(relative));
    if (it == zip->entries.end()) return std::nullopt;
    return ZipView::Read(zip->blob, it->second);
}

bool AppPackage::HasAsset(std::string_view relative) {
    if (!SafeRelative(relative)) return false;
    const auto& pkg = Application::packagePath();
    std::error_code ec;
    if (std::filesystem::is_directory(pkg, ec)) {
        return std::filesystem::is_regular_file(pkg / "assets" / std::filesystem::path(relative), ec);
    }
    auto zip = OpenPackageZip();
    return zip && zip->entries.count("assets/" + std::string(relative)) > 0;
}

void AppPackage::Reset() { PackageSlot().reset(); }

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& path) {
    std::string text = path.string();
    Blob blob;
    if (auto rel = AppPackage::AssetOf(text)) {
        auto b = AppPackage::ReadAsset(*rel);
        if (!b) return nullptr;
        blob = std::move(*b);
    } else {
        blob = Blob::Map(MappedFile::Open(path));
        if (!blob) return nullptr;
    }
    auto bundle = LoadFromBlob(std::move(blob), path.filename().string());
    if (!bundle) Log::Error("not an asset bundle: " + text);
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes) {
    auto bundle = LoadFromBlob(Blob::Own(std::move(bytes)), "");
    if (bundle) {
        bundle->m_owned = true;
    } else {
        Log::Error("bytes are not an asset bundle");
    }
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromBlob(Blob blob, std::string name) {
    auto view = ZipView::Parse(blob.bytes);
    if (!view) return nullptr;
    std::shared_ptr<AssetBundle> bundle(new AssetBundle());
    bundle->SetName(std::move(name));
    for (const auto& z : view->entries()) {
        if (!z.name.empty() && z.name.back() == '/') continue;  // folder entries
        auto kind = AssetKindOfFile(z.name);
        if (!kind) return nullptr;
        if (bundle->m_index.count(kind->assetName)) return nullptr;  // two assets of one name
        bundle->m_index.emplace(kind->assetName, bundle->m_entries.size());
        bundle->m_names.push_back(kind->assetName);
        bundle->m_entries.push_back({z, kind->kind, {}});
    }
    bundle->m_blob = std::move(blob);
    Loaded().push_back(bundle.get());
    return bundle;
}

AssetBundle::~AssetBundle() {
    auto& l = Loaded();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view name) {
    auto it = m_index.find(std::string(name));
    if (it == m_index.end()) return nullptr;
    return LoadAsset(it->second);
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::size_t index) {
    if (index >= m_entries.size()) return nullptr;
    auto& entry = m_entries[index];
    if (auto live = entry.loaded.lock(); live && !live->destroyed()) return live;
    if (!m_blob) return nullptr;
    auto bytes = ZipView::Read(m_blob, entry.zip);
    std::string source = (name().empty() ? std::string("bundle") : name()) + ":" + entry.zip.name;
    if (!bytes) throw AssetError(source + ": damaged entry");
    auto asset = DecodeAsset(m_names[index], entry.kind, bytes->view(),
                             [this](std::string_view ref, AssetKind kind) { return Resolve(ref, kind); }, source);
    AssetStore::Add(asset);
    entry.loaded = asset;
    return asset;
}

std::shared_ptr<Asset> AssetBundle::Resolve(std::string_view ref, AssetKind kind) {
    auto matches = [kind](AssetKind k) {
        return k == kind || (kind == AssetKind::Texture && k == AssetKind::Texture);
    };
    // This bundle first, then the other loaded bundles (its dependencies).
    if (auto it = m_index.find(std::string(ref)); it != m_index.end() && matches(m_entries[it->second].kind)) {
        return LoadAsset(it->second);
    }
    for (auto* other : Loaded()) {
        if (other == this || other->unloaded()) continue;
        if (auto it = other->m_index.find(std::string(ref)); it != other->m_index.end() && matches(other->m_entries[it->second].kind)) {
            return other->LoadAsset(it->second);
        }
    }
    return nullptr;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (unloadAllLoadedObjects) {
        for (auto& e : m_entries) {
            if (auto live = e.loaded.lock()) {
                live->DestroyAsset();
                AssetStore::Remove(live.get());
            }
        }
    }
    for (auto& e : m_entries) e.loaded.reset();
    m_blob = Blob{};
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<AssetBundle*> out;
    for (auto* b : Loaded()) {
        if (!b->unloaded()) out.push_back(b);
    }
    return out;
}

namespace {
std::vector<std::pair<std::uint64_t, SpriteAtlasManager::Listener>>& AtlasListeners() {
    static std::vector<std::pair<std::uint64_t, SpriteAtlasManager::Listener>> listeners;
    return listeners;
}
}  // namespace

std::uint64_t SpriteAtlasManager::AddAtlasRequested(Listener listener) {
    static std::uint64_t next = 1;
    AtlasListeners().emplace_back(next, std::move(listener));
    return next++;
}

void SpriteAtlasManager::RemoveAtlasRequested(std::uint64_t id) {
    auto& l = AtlasListeners();
    l.erase(std::remove_if(l.begin(), l.end(), [id](const auto& p) { return p.first == id; }), l.end());
}

bool SpriteAtlasManager::RequestAtlas(const std::string& tag, const Callback& callback) {
    // A copy: a listener may remove itself while it runs.
    auto listeners = AtlasListeners();
    for (auto& [id, fn] : listeners) fn(tag, callback);
    return !listeners.empty();
}

}  // namespace ardel::engine
