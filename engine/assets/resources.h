#pragma once
// Built-in resources: the "Resources/" folder of the content, addressed by a
// path without its ending plus a kind. A kind is found by the file's ending
// (engine/assets.h: AssetKindOfFile): "Config/hi" of kind Template is the file
// Resources/Config/hi.template.json, "ui/bg" of kind Texture is
// Resources/ui/bg.png (or .jpg), a text asset is the path plus a text ending
// (".txt", ".bytes", ".json", ...), so "LuaScripts/main.lua" is
// Resources/LuaScripts/main.lua.bytes. An image asked for as a sprite is a
// sprite of the whole image.
//
// Loaded assets go to the asset store; loading the same unchanged file again
// gives the same object while it lives.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/assets.h"

namespace ardel::engine {

class Resources {
public:
    // The resources folder; by default "<content>/Resources".
    static std::filesystem::path root();
    // nullptr when there is no such resource of that kind. A file whose
    // content is not of its kind throws (SceneError for a malformed
    // template, AssetError otherwise).
    static std::shared_ptr<Asset> Load(std::string_view path, AssetKind kind = AssetKind::Any);
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path, AssetKind kind) {
        return std::dynamic_pointer_cast<T>(Load(path, kind));
    }
    static std::shared_ptr<TextAsset> LoadText(std::string_view path);
    static std::shared_ptr<Template> LoadTemplate(std::string_view path);
    // The file a path and kind resolve to, or empty.
    static std::filesystem::path Resolve(std::string_view path, AssetKind kind);
    // Starts the release of assets nothing uses any more (AssetStore).
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets() { return AssetStore::UnloadUnusedAssets(); }
};

}  // namespace ardel::engine
