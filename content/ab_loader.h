#pragma once
// AbLoader: finds bundle files (the hot-update copy under the persistent data
// folder before the one built into the app package), loads them with their
// dependencies as their module's manifest lists them, keeps them in one cache
// shared by all modules, and unloads them. Main thread only.
//
// Content layout (bundle names lower-cased, module names as given):
//   module bundle b of m:  <data>/upd/m/res/b   or  <package>!assets/m/res/b
//   module-less bundle b:  <data>/upd/res/b     or  <package>!assets/res/b
// Each res folder holds its manifest bundle "res".
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/assets.h"
#include "engine/scene/scene_object.h"

namespace ardel {

class AbLoader {
public:
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    // Lower-case bundle name to loaded bundle, shared by all modules.
    using Cache = std::unordered_map<std::string, std::shared_ptr<engine::AssetBundle>, StringHash, std::equal_to<>>;
    // Module name to manifest, in registration order; a null manifest is an
    // entry whose manifest bundle had no manifest first.
    using Manifests = std::vector<std::pair<std::string, std::shared_ptr<engine::BundleManifest>>>;

    // The main module, and the name the module-less manifest is registered under.
    static inline const std::string Hall = "vesk";
    static inline const std::string Default = "default";

    // The module resource loading tries first ("vesk" until Init or a caller
    // chooses another).
    static const std::string& CurrentModule();
    static void SetCurrentModule(std::string module);

    static const Manifests& RegisteredManifests();
    // Registers (or replaces in place) the manifest of a module.
    static void RegisterManifest(const std::string& module, std::shared_ptr<engine::BundleManifest> manifest);

    static void Init();
    static void LoadAssetBundleAsMainFest(const std::string& moduleName, const std::string& name);
    static void LoadDefaultAssetBundleAsMainFest();

    // The main asset of bundle `name` from `module`, or else from another
    // registered module that lists it; nullptr when none has it.
    static std::shared_ptr<engine::Asset> LoadFromBundleImmediate(std::string_view module, std::string_view name);
    // The main asset of module-less bundle `name`.
    static std::shared_ptr<engine::Asset> LoadFromBundleImmediate(std::string_view name);
    // A new instance of the main asset when it is a scene-object template; else nullptr.
    static engine::SceneObject* load(std::string_view moduleName, std::string_view name);

    static void UnLoadAB(std::string_view module, std::string_view bundleName, bool unloadAllLoadedObjects);
    static void UnLoadAB(std::string_view module, const std::vector<std::string>& abList, bool unloadAllLoadedObjects);
    static void UnLoadAllAB(bool unloadAllLoadedObjects);
    static std::vector<std::string> GetAllABList();

    // The registered manifest entry of a module, or nullptr when none is
    // registered (an entry holding a null manifest is found).
    static const std::pair<std::string, std::shared_ptr<engine::BundleManifest>>* FindManifest(std::string_view module);

    // Paths (exposed for tools and tests). Bundle names are lower-cased here.
    static std::string GetBundlePath(std::string_view moduleName, std::string_view name);
    static std::string GetBundlePath(std::string_view name);
    static std::string GetStreamAssetsBundlePath(std::string_view moduleName, std::string_view name);
    static std::string GetStreamAssetsBundlePath(std::string_view name);

    // Back to the first-use state (tests; a fresh environment).
    static void Reset();

private:
    static std::shared_ptr<engine::Asset> LoadFromModule(std::string_view module, std::string_view name);
    static engine::AssetBundle* LoadAB(std::string_view module, std::string_view bundleName);
    static engine::AssetBundle* LoadAB(std::string_view bundleName);
    static std::shared_ptr<engine::AssetBundle> OpenBundleFile(std::string_view moduleName, std::string_view name);
    static std::shared_ptr<engine::AssetBundle> OpenBundleFile(std::string_view name);
    static void UnloadCached(std::string_view bundleName, bool unloadAllLoadedObjects);
};

}  // namespace ardel
