#pragma once
// The resource manager: the service through which scripts and the framework
// load content by name. Lives on the node "ResManager" under the scene root.
//
// A resource name is both the bundle that holds the resource (lower-cased by
// AbLoader) and its path among the built-in resources. Every load asks the
// bundles first (the current module, then the others) and the built-in
// resources second.
//
// Loads return engine objects as raw pointers: assets are owned by the asset
// store (keep one with shared_from_this() or an engine::Handle), instances
// by the scene.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/assets/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/scene_object.h"

namespace ardel {

// The kinds a load can ask for; scripts pass the numbers.
enum class ResType : std::int32_t {
    Lua = 0,
    Text = 1,
    SceneObject = 2,
    SceneTemplate = 3,
    Texture = 4,
    Sprite = 5,
    Atlas = 6,
    Material = 7,
    Animation = 8,
    Controller = 9,
    Audio = 10,
    Font = 11,
    TextAsset = 12,
    SpriteAtlas = 13,
    MaxNum = 14,
};

// Every ResType but MaxNum: its script name and the built-in resource kind
// it asks for. The script binding reads this list, so a new type is its
// value above and its line in the list (res_manager.cpp).
struct ResTypeInfo {
    ResType type;
    std::string_view name;
    engine::AssetKind kind;
};
std::span<const ResTypeInfo> ResTypes();

// The built-in resource kind a ResType asks for; absent for MaxNum and
// numbers outside the list.
std::optional<engine::AssetKind> BuiltInKindOf(ResType type);

class ResManager : public engine::Component {
public:
    // How UnloadUnusedAssets works: at once (true) or spread over frames.
    static bool UnloadDirectly;

    // The service; created (or found) under the scene root while the cached
    // one is empty or destroyed.
    static ResManager* GetInstance();

    // The general load: the bundle's main asset whatever its kind, else the
    // built-in resource of the type's kind; nullptr when neither has it.
    // SceneObject gives a new instance of a template at the top level.
    engine::Object* Load(ResType type, std::string_view name);
    engine::Object* Load(std::string_view name) { return Load(ResType::SceneObject, name); }
    // A new instance of template `name` under `parent` (or at the top level);
    // nullptr when the result is not a scene object.
    engine::SceneObject* LoadUI(std::string_view name, engine::SceneObject* parent);

    // The text asset's text or bytes; throws std::runtime_error when there is
    // no text asset of that name. Scripts' nil arrives as "".
    std::string LoadText(std::string_view resName);
    std::string LoadBytes(std::string_view resName);
    // Typed loads; nullptr when nothing of that kind is found.
    std::shared_ptr<engine::Texture> LoadTexture(std::string_view resName);
    std::shared_ptr<engine::Sprite> LoadSprite(std::string_view resName);
    std::shared_ptr<engine::Font> LoadFont(std::string_view resName);

    // The decrypted source of a script module: the hot-update copy
    // "<data>/upd/LuaScripts/a/b.lua" first, else the built-in resource
    // "LuaScripts/a/b.lua". Absent when the file fails the container check;
    // an error when it is in neither place.
    std::optional<std::string> GetLuaFile(std::string_view resName);
    // GetLuaFile without a leading byte-order mark.
    std::optional<std::string> LoadLua(std::string_view resName);
    // "LuaScripts/" + the name with "." as "/" + ".lua".
    static std::string LuaRelativePath(std::string_view resName);

    // Decrypts an encrypted JSON file and decodes it as UTF-8 (a byte-order
    // mark stays). Throws std::runtime_error for data that fails the
    // container's length check.
    std::string LoadEncryptJson(std::string_view bytes);

    // Registers the manifest of a module ("res" bundle of that module).
    void LoadModuleRes(const std::string& module);
    // The module loads try first; not checked against the registered ones.
    void SetCurrentModule(const std::string& module);
    // The observer told the tag of every late-bound atlas request; an empty
    // function removes it.
    void OnAtlas(std::function<void(const std::string&)> atlasRequested) { m_atlasRequested = std::move(atlasRequested); }

    // Releases assets nothing uses any more, then collects garbage: at once
    // when UnloadDirectly, else in a frame task that waits for the release
    // to finish and one more frame.
    void UnloadUnusedAssets();

    // What "collect garbage" runs (the script environment installs a full
    // collection); nothing by default.
    static void SetGarbageCollector(std::function<void()> collector);
    static void CollectGarbage();
    // What empties the image views' texture cache on destruction.
    static void SetImageCacheUnloader(std::function<void()> unloader);

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Object* Load(ResType type, std::string_view name, engine::SceneObject* parent);
    void OnAtlasRequested(const std::string& tag, const std::function<void(std::shared_ptr<engine::SpriteAtlas>)>& callback);

    static engine::Handle<ResManager> _mInstance;
    std::function<void(const std::string&)> m_atlasRequested;
    std::uint64_t m_atlasSubscription = 0;
};

}  // namespace ardel
