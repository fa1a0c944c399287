#pragma once
// Asset bundles: a zip archive of stored entries, one entry per asset, in the
// bundle's fixed order. An entry's file name gives the asset's kind and name
// ("Main.template.json" is the template "Main"). A module's manifest bundle
// holds its BundleManifest ("AssetBundleManifest.manifest.json") first.
//
// A bundle opened from a file or from the app package is read in place (the
// file is mapped, nothing is copied); one opened from memory owns its bytes.
// Assets are decoded on first load and kept by the asset store.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/base/blob.h"
#include "engine/assets/zip_view.h"

namespace ardel::engine {

// The app package: a folder or a zip file whose "assets/" entries are read
// in place. "PACKAGE!assets/a/b" names the entry "assets/a/b".
class AppPackage {
public:
    static constexpr std::string_view kAssetsMark = "!assets";
    // The part after "!assets/" when `path` is a path into the package's assets.
    static std::optional<std::string> AssetOf(std::string_view path);
    // The bytes of "assets/<relative>", in place; absent when there is no such entry.
    static std::optional<Blob> ReadAsset(std::string_view relative);
    static bool HasAsset(std::string_view relative);
    // Forgets the mapped package (after the package file changed).
    static void Reset();
};

class AssetBundle final : public Object {
public:
    // nullptr when the file is missing or not a bundle (an error is logged
    // for a file that exists but is not one). "!assets" paths read from the
    // app package.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& path);
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes);
    static std::shared_ptr<AssetBundle> LoadFromBlob(Blob blob, std::string name);
    ~AssetBundle() override;

    // Asset names in the bundle's order.
    const std::vector<std::string>& GetAllAssetNames() const { return m_names; }
    AssetKind GetAssetKind(std::size_t index) const { return m_entries[index].kind; }
    std::size_t GetAssetSize(std::size_t index) const { return static_cast<std::size_t>(m_entries[index].zip.size); }
    bool Contains(std::string_view name) const { return m_index.find(std::string(name)) != m_index.end(); }
    // The asset of that name (the same object on every call while it lives);
    // nullptr when there is none or the bundle is unloaded. A damaged entry
    // throws AssetError.
    std::shared_ptr<Asset> LoadAsset(std::string_view name);
    std::shared_ptr<Asset> LoadAsset(std::size_t index);
    // The first asset, cached: what a bundle loader asks for most.
    std::shared_ptr<Asset> mainAsset() { return m_names.empty() ? nullptr : LoadAsset(std::size_t{0}); }

    // Closes the bundle; destroys the assets loaded from it when asked.
    void Unload(bool unloadAllLoadedObjects);
    bool unloaded() const { return !m_blob; }
    std::string ToString() const { return name() + " (AssetBundle)"; }
    // How the bundle holds its bytes: in place or copied.
    bool ownsBytes() const { return m_owned; }

    static std::vector<AssetBundle*> GetAllLoadedAssetBundles();

private:
    AssetBundle() = default;
    struct Entry {
        ZipEntry zip;
        AssetKind kind;
        std::weak_ptr<Asset> loaded;
    };
    std::shared_ptr<Asset> Resolve(std::string_view ref, AssetKind kind);
    Blob m_blob;
    bool m_owned = false;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_names;
    std::unordered_map<std::string, std::size_t> m_index;
};

// Late-bound sprite atlases: the engine asks for an atlas by tag when it
// needs one that is not loaded; a listener answers through the callback.
class SpriteAtlasManager {
public:
    using Callback = std::function<void(std::shared_ptr<SpriteAtlas>)>;
    using Listener = std::function<void(const std::string& tag, const Callback& callback)>;
    static std::uint64_t AddAtlasRequested(Listener listener);
    static void RemoveAtlasRequested(std::uint64_t id);
    // Raises the request; false when nobody listens.
    static bool RequestAtlas(const std::string& tag, const Callback& callback);
};

}  // namespace ardel::engine
