#include "content/res_manager.h"

#include <stdexcept>

#include "content/ab_loader.h"
#include "content/encrypt.h"
#include "core/audio_clip_source.h"
#include "core/common.h"
#include "core/common_utils.h"
#include "core/image_cache_hook.h"
#include "core/script_hooks.h"
#include "core/utf8.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/resources.h"
#include "engine/base/application.h"
#include "engine/base/blob.h"
#include "engine/base/log.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"

namespace ardel {

engine::Handle<ResManager> ResManager::_mInstance;

ResManager* ResManager::GetInstance() {
    if (auto* live = _mInstance.get()) return live;
    auto* comp = dynamic_cast<ResManager*>(Common::AddArdelNode("ResManager", "ResManager"));
    _mInstance = engine::Handle<ResManager>(comp);
    return comp;
}

std::string ResManager::LuaRelativePath(std::string_view resName) {
    std::string rel = "LuaScripts/";
    for (char c : resName) rel += c == '.' ? '/' : c;
    rel += ".lua";
    return rel;
}

std::optional<std::string> ResManager::GetLuaFile(std::string_view resName) {
    const std::string rel = LuaRelativePath(resName);
    std::string bytes;
    auto hot = engine::Application::persistentDataPath() / "upd" / rel;
    std::error_code ec;
    if (std::filesystem::is_regular_file(hot, ec)) {
        auto read = engine::ReadFileBytes(hot);
        if (!read) throw std::runtime_error("cannot read script file " + hot.string());
        bytes = std::move(*read);
    } else {
        auto asset = engine::Resources::LoadText(rel);
        if (!asset) {
            throw std::runtime_error("script '" + std::string(resName) + "' not found: neither " + hot.string() +
                                     " nor the built-in resource " + rel);
        }
        bytes = asset->bytes();
    }
    auto plain = Encrypt::DeEnOneLua(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!plain) return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

std::optional<std::string> ResManager::LoadLua(std::string_view resName) {
    auto source = GetLuaFile(resName);
    if (!source) return std::nullopt;
    return Common::RemoveBOMRetByte(std::string_view(*source));
}

namespace {
std::function<void()>& ImageCacheUnloader() {
    static std::function<void()> fn;
    return fn;
}

engine::FrameTask ReleaseThenCollect(std::shared_ptr<engine::AsyncOperation> release) {
    // Wait for the end of the release, one more frame, then collect.
    if (!release->isDone()) {
        auto wake = std::make_shared<engine::ExternalWait>();
        release->OnCompleted([wake] { wake->Wake(); });
        co_await *wake;
    }
    co_await engine::wait::NextFrame{};
    ResManager::CollectGarbage();
}
}  // namespace

bool ResManager::UnloadDirectly = true;

namespace {
using K = engine::AssetKind;
constexpr ResTypeInfo kResTypes[] = {
    {ResType::Lua, "Lua", K::TextAsset},
    {ResType::Text, "Text", K::TextAsset},
    {ResType::SceneObject, "SceneObject", K::Template},
    {ResType::SceneTemplate, "SceneTemplate", K::Template},
    {ResType::Texture, "Texture", K::Texture},
    {ResType::Sprite, "Sprite", K::Sprite},
    {ResType::Atlas, "Atlas", K::Template},
    {ResType::Material, "Material", K::Material},
    {ResType::Animation, "Animation", K::AnimationClip},
    {ResType::Controller, "Controller", K::AnimatorController},
    {ResType::Audio, "Audio", K::AudioClip},
    {ResType::Font, "Font", K::Font},
    {ResType::TextAsset, "TextAsset", K::TextAsset},
    {ResType::SpriteAtlas, "SpriteAtlas", K::SpriteAtlas},
};
}  // namespace

std::span<const ResTypeInfo> ResTypes() { return kResTypes; }

std::optional<engine::AssetKind> BuiltInKindOf(ResType type) {
    for (const auto& t : kResTypes) {
        if (t.type == type) return t.kind;
    }
    return std::nullopt;
}

engine::Object* ResManager::Load(ResType type, std::string_view name) { return Load(type, name, nullptr); }

engine::Object* ResManager::Load(ResType type, std::string_view name, engine::SceneObject* parent) {
    std::shared_ptr<engine::Asset> asset = AbLoader::LoadFromBundleImmediate(AbLoader::CurrentModule(), name);
    if (!asset) {
        if (auto kind = BuiltInKindOf(type)) asset = engine::Resources::Load(name, *kind);
    }
    if (!asset) return nullptr;
    if (type == ResType::SceneObject) {
        if (auto* tmpl = dynamic_cast<engine::Template*>(asset.get())) {
            return engine::Engine::Current().Instantiate(tmpl->description(), parent, tmpl->source());
        }
    }
    return asset.get();
}

engine::SceneObject* ResManager::LoadUI(std::string_view name, engine::SceneObject* parent) {
    return dynamic_cast<engine::SceneObject*>(Load(ResType::SceneObject, name, parent));
}

namespace {
const engine::TextAsset& RequireText(engine::Object* obj, std::string_view op, std::string_view name) {
    auto* text = dynamic_cast<engine::TextAsset*>(obj);
    if (!text) throw std::runtime_error(std::string(op) + ": no text asset named '" + std::string(name) + "'");
    return *text;
}

template <class T>
std::shared_ptr<T> Shared(engine::Object* obj) {
    auto* asset = dynamic_cast<engine::Asset*>(obj);
    return asset ? std::dynamic_pointer_cast<T>(asset->shared_from_this()) : nullptr;
}
}  // namespace

std::string ResManager::LoadText(std::string_view resName) {
    return RequireText(Load(ResType::TextAsset, resName), "LoadText", resName).text();
}

std::string ResManager::LoadBytes(std::string_view resName) {
    return RequireText(Load(ResType::TextAsset, resName), "LoadBytes", resName).bytes();
}

std::shared_ptr<engine::Texture> ResManager::LoadTexture(std::string_view resName) {
    return Shared<engine::Texture>(Load(ResType::Texture, resName));
}

std::shared_ptr<engine::Sprite> ResManager::LoadSprite(std::string_view resName) {
    return Shared<engine::Sprite>(Load(ResType::Sprite, resName));
}

std::shared_ptr<engine::Font> ResManager::LoadFont(std::string_view resName) {
    return Shared<engine::Font>(Load(ResType::Font, resName));
}

std::string ResManager::LoadEncryptJson(std::string_view bytes) {
    auto plain = Encrypt::DeEnOneJson(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!plain) throw std::runtime_error("LoadEncryptJson: the data fails the container's length check");
    return text::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
}

void ResManager::LoadModuleRes(const std::string& module) { AbLoader::LoadAssetBundleAsMainFest(module, "res"); }

void ResManager::SetCurrentModule(const std::string& module) { AbLoader::SetCurrentModule(module); }

void ResManager::UnloadUnusedAssets() {
    if (UnloadDirectly) {
        engine::Resources::UnloadUnusedAssets();
        CollectGarbage();
        return;
    }
    StartTask(ReleaseThenCollect(engine::Resources::UnloadUnusedAssets()), "UnloadUnusedAssets");
}

void ResManager::SetGarbageCollector(std::function<void()> collector) {
    core::SetScriptGarbageCollector(std::move(collector));
}
void ResManager::CollectGarbage() { core::CollectScriptGarbage(); }
void ResManager::SetImageCacheUnloader(std::function<void()> unloader) { ImageCacheUnloader() = std::move(unloader); }

void ResManager::OnAtlasRequested(const std::string& tag,
                                  const std::function<void(std::shared_ptr<engine::SpriteAtlas>)>& callback) {
    engine::Log::Info("ResManager++++ OnAtlasRequested" + tag);
    auto* obj = Load(ResType::SpriteAtlas, "tarot/atlas/" + tag);
    std::shared_ptr<engine::SpriteAtlas> atlas;
    if (obj) {
        atlas = Shared<engine::SpriteAtlas>(obj);
        if (!atlas) throw std::runtime_error("tarot/atlas/" + tag + " is not a sprite atlas");
    }
    if (callback) callback(atlas);
    if (m_atlasRequested) m_atlasRequested(tag);
}

void ResManager::Awake() {
    AbLoader::Init();
    engine::Log::Info("ResManager++++ Awake");
    engine::Handle<ResManager> self(this);
    m_atlasSubscription = engine::SpriteAtlasManager::AddAtlasRequested([self](const std::string& tag, const auto& callback) {
        if (auto* live = self.get()) live->OnAtlasRequested(tag, callback);
    });
}

void ResManager::OnDestroy() {
    if (auto& unload = ImageCacheUnloader()) unload();
    core::ReleaseImageCaches();
    engine::Log::Info("ResManager++++ OnDestroy");
    AbLoader::UnLoadAllAB(false);
    engine::Resources::UnloadUnusedAssets();
    CollectGarbage();
    engine::SpriteAtlasManager::RemoveAtlasRequested(m_atlasSubscription);
    m_atlasSubscription = 0;
}

void RegisterContentClasses() {
    engine::ComponentRegistry::Instance().Register<ResManager>("ResManager");
    // Script modules come from the hot-update folder, then the built-in resources.
    core::SetScriptSource([](const std::string& module) {
        auto source = ResManager::GetInstance()->LoadLua(module);
        if (source) return source;
        // The file is there (a missing one throws) but is no container of the
        // content's key: most often a plain script copied in by hand.
        const std::string rel = ResManager::LuaRelativePath(module);
        const auto hot = engine::Application::persistentDataPath() / "upd" / rel;
        std::error_code ec;
        const std::string file = std::filesystem::is_regular_file(hot, ec) ? hot.string() : "the built-in resource " + rel;
        throw std::runtime_error("script '" + module + "': " + file +
                                 " is not encrypted with the content's key (ardel build, or ardel encrypt with --content, writes it so)");
    });
    // The audio manager's clips: a result that is not an audio clip counts as none.
    core::SetAudioClipSource([](const std::string& name) {
        return Shared<engine::AudioClip>(ResManager::GetInstance()->Load(ResType::Audio, name));
    });
}

}  // namespace ardel
