#include "engine/assets/resources.h"

#include <map>

#include "engine/base/application.h"
#include "engine/base/blob.h"
#include "engine/scene/engine.h"

namespace ardel::engine {

namespace {
bool SafeRelative(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    std::filesystem::path p(path);
    for (const auto& part : p) {
        if (part == "..") return false;
    }
    return true;
}

std::vector<std::string_view> Endings(AssetKind kind) {
    if (kind == AssetKind::Any) {
        // A template first, as before kinds were many.
        auto all = EndingsOfKind(AssetKind::Any);
        return all;
    }
    auto out = EndingsOfKind(kind);
    if (kind == AssetKind::Sprite) {
        for (auto e : EndingsOfKind(AssetKind::Texture)) out.push_back(e);
    }
    return out;
}

struct CacheKey {
    std::string file;
    AssetKind kind;
    bool operator<(const CacheKey& o) const { return std::tie(file, kind) < std::tie(o.file, o.kind); }
};
struct CacheEntry {
    std::weak_ptr<Asset> asset;
    std::filesystem::file_time_type stamp;
    std::uintmax_t size = 0;
};
std::map<CacheKey, CacheEntry>& Cache() {
    static std::map<CacheKey, CacheEntry> cache;
    return cache;
}
}  // namespace

std::filesystem::path Resources::root() { return Application::contentPath() / "Resources"; }

std::filesystem::path Resources::Resolve(std::string_view path, AssetKind kind) {
    // Resource paths are names inside the content, never a way out of it.
    if (!SafeRelative(path)) return {};
    std::filesystem::path base = root() / std::filesystem::path(path);
    std::error_code ec;
    for (auto ending : Endings(kind)) {
        auto file = base;
        file += ending;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}

std::shared_ptr<Asset> Resources::Load(std::string_view path, AssetKind kind) {
    auto file = Resolve(path, kind);
    if (file.empty()) return nullptr;
    auto found = AssetKindOfFile(file.filename().string());
    if (!found) return nullptr;
    AssetKind fileKind = found->kind;
    // An image asked for as a sprite is decoded as one.
    if (kind == AssetKind::Sprite && fileKind == AssetKind::Texture) fileKind = AssetKind::Sprite;

    std::error_code ec;
    auto stamp = std::filesystem::last_write_time(file, ec);
    auto size = std::filesystem::file_size(file, ec);
    CacheKey key{file.string(), fileKind};
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) {
        auto live = it->second.asset.lock();
        if (live && !live->destroyed() && it->second.stamp == stamp && it->second.size == size) return live;
        cache.erase(it);
    }

    auto read = ReadFileBytes(file);
    if (!read) return nullptr;
    std::string bytes = std::move(*read);
    std::string name = std::filesystem::path(path).filename().string();
    std::shared_ptr<Asset> asset;
    if (fileKind == AssetKind::Template) {
        asset = std::make_shared<Template>(name, ReadJsonFile(file), file.string());
    } else {
        // References inside a description are resource paths too.
        AssetResolver resolve = [](std::string_view ref, AssetKind refKind) { return Load(ref, refKind); };
        asset = DecodeAsset(name, fileKind, bytes, resolve, file.string());
    }
    AssetStore::Add(asset);
    cache[key] = CacheEntry{asset, stamp, size};
    return asset;
}

std::shared_ptr<TextAsset> Resources::LoadText(std::string_view path) {
    return std::dynamic_pointer_cast<TextAsset>(Load(path, AssetKind::TextAsset));
}

std::shared_ptr<Template> Resources::LoadTemplate(std::string_view path) {
    return std::dynamic_pointer_cast<Template>(Load(path, AssetKind::Template));
}

}  // namespace ardel::engine
