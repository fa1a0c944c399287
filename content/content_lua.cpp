// Script bindings of the resource manager, the bundle loader, the asset kinds
// and the texture codecs.
#include "bridge/binding.h"
#include "bridge/callback.h"
#include "bridge/text_lua.h"
#include "content/ab_loader.h"
#include "content/res_manager.h"
#include "content/texture_codec_utils.h"
#include "engine/assets/assets.h"

namespace ardel {

namespace {
struct AbLoaderStatics {};
struct TextureCodecStatics {};
}  // namespace

void RegisterContentBindings() {
    using engine::Asset;
    lua::Enum<ResType> resType("ResType");
    for (const auto& t : ResTypes()) resType.Value(std::string(t.name), t.type);
    resType.Value("MaxNum", ResType::MaxNum);

    lua::Class<Asset>("Asset").Base<engine::Object>();
    lua::Class<engine::TextAsset>("TextAsset")
        .Base<Asset>()
        .Property("text", &engine::TextAsset::text)
        .Property("bytes", &engine::TextAsset::bytes);
    lua::Class<engine::Template>("Template").Base<Asset>();
    lua::Class<engine::Texture>("Texture")
        .Base<Asset>()
        .Property("width", &engine::Texture::width)
        .Property("height", &engine::Texture::height);
    lua::Class<engine::Texture2D>("Texture2D")
        .Base<engine::Texture>()
        .Property("filterMode", [](const engine::Texture2D& t) { return static_cast<int>(t.filterMode()); },
                  [](engine::Texture2D& t, int mode) {
                      if (mode != 0 && mode != 1) throw std::out_of_range("filterMode is CS.FilterMode.Point or Bilinear");
                      t.SetFilterMode(static_cast<engine::FilterMode>(mode));
                  })
        .Property("wrapMode", [](const engine::Texture2D& t) { return static_cast<int>(t.wrapMode()); },
                  [](engine::Texture2D& t, int mode) {
                      if (mode != 0 && mode != 1) throw std::out_of_range("wrapMode is CS.TextureWrapMode.Repeat or Clamp");
                      t.SetWrapMode(static_cast<engine::TextureWrapMode>(mode));
                  })
        // Scripts count rows from the bottom, as texture coordinates and the
        // screen do (y up); the pixels are stored top row first.
        .Method("GetPixel", [](const engine::Texture2D& t, int x, int y) {
            auto p = t.GetPixel(x, t.height() - 1 - y);
            return std::vector<double>{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
        })
        .Params("x, y")
        .Method("SetPixel", [](engine::Texture2D& t, int x, int y, const engine::Color& c) {
            const auto p = engine::ToColor32(c);
            t.SetPixel(x, t.height() - 1 - y, {p.r, p.g, p.b, p.a});
        })
        .Params("x, y, color");
    lua::Class<engine::Sprite>("Sprite")
        .Base<Asset>()
        .Property("texture", &engine::Sprite::texture)
        .Property("pixelsPerUnit", &engine::Sprite::pixelsPerUnit)
        .Property("pivot", &engine::Sprite::pivot)
        .Property("rect", [](const engine::Sprite& s) {
            const auto& r = s.rect();
            return std::vector<double>{r.x, r.y, r.width, r.height};
        });
    lua::Class<engine::SpriteAtlas>("SpriteAtlas")
        .Base<Asset>()
        .Property("tag", &engine::SpriteAtlas::tag)
        .Property("spriteCount", [](const engine::SpriteAtlas& a) { return static_cast<double>(a.spriteCount()); })
        .Method("GetSprite", [](const engine::SpriteAtlas& a, const std::string& name) { return a.GetSprite(name); })
        .Params("name");
    lua::Class<engine::Material>("Material")
        .Base<Asset>()
        .Property("shader", &engine::Material::shader)
        .Method("HasProperty", [](const engine::Material& m, const std::string& n) { return m.HasProperty(n); })
        .Params("name")
        .Method("GetFloat", [](const engine::Material& m, const std::string& n) { return m.GetFloat(n); })
        .Params("name")
        .Method<&engine::Material::GetPropertyNames>("GetPropertyNames");
    lua::Class<engine::AnimationClip>("AnimationClip")
        .Base<Asset>()
        .Property("length", &engine::AnimationClip::length)
        .Property("frameRate", &engine::AnimationClip::frameRate)
        .Property("loop", &engine::AnimationClip::loop);
    lua::Class<engine::RuntimeAnimatorController>("RuntimeAnimatorController").Base<Asset>();
    lua::Class<engine::AudioClip>("AudioClip")
        .Base<Asset>()
        .Property("channels", &engine::AudioClip::channels)
        .Property("frequency", &engine::AudioClip::frequency)
        .Property("samples", [](const engine::AudioClip& c) { return static_cast<double>(c.samples()); })
        .Property("length", &engine::AudioClip::length);
    lua::Class<engine::Font> font("Font");
    font.Base<Asset>()
        .Property("fontSize", &engine::Font::fontSize)
        .Property("fontNames", &engine::Font::fontNames);
    lua::AddFontFaceMembers(font);  // lineHeight, metrics, Load, Default

    // ResManager's script loading is bound with the script host; these are its loads.
    lua::Class<ResManager>("ResManager")
        .Base<engine::Component>()
        .Static("GetInstance", [] { return ResManager::GetInstance(); })
        .StaticProperty("UnloadDirectly", [] { return ResManager::UnloadDirectly; },
                        [](bool v) { ResManager::UnloadDirectly = v; })
        .Method("Load", [](ResManager& r, const std::string& name) { return r.Load(name); })
        .Params("name")
        .Method("Load", [](ResManager& r, ResType type, const std::string& name) { return r.Load(type, name); })
        .Params("type, name")
        .Method("LoadUI", [](ResManager& r, const std::string& name) { return r.LoadUI(name, nullptr); })
        .Params("name")
        .Method("LoadUI", [](ResManager& r, const std::string& name, engine::SceneObject* parent) {
            return r.LoadUI(name, parent);
        })
        .Params("name, parent")
        .Method("LoadText", [](ResManager& r, std::optional<std::string> name) { return r.LoadText(name.value_or("")); })
        .Params("resName")
        .Method("LoadBytes", [](ResManager& r, std::optional<std::string> name) { return r.LoadBytes(name.value_or("")); })
        .Params("resName")
        .Method("LoadTexture", [](ResManager& r, const std::string& name) { return r.LoadTexture(name); })
        .Params("resName")
        .Method("LoadSprite", [](ResManager& r, const std::string& name) { return r.LoadSprite(name); })
        .Params("resName")
        .Method("LoadFont", [](ResManager& r, const std::string& name) { return r.LoadFont(name); })
        .Params("resName")
        .Method("LoadLua", [](ResManager& r, const std::string& name) { return r.LoadLua(name); })
        .Params("resName")
        .Method("GetLuaFile", [](ResManager& r, const std::string& name) { return r.GetLuaFile(name); })
        .Params("resName")
        .Method("LoadEncryptJson", [](ResManager& r, const std::string& bytes) { return r.LoadEncryptJson(bytes); })
        .Params("bytes")
        .Method<&ResManager::LoadModuleRes>("LoadModuleRes")
        .Params("module")
        .Method<&ResManager::SetCurrentModule>("SetCurrentModule")
        .Params("module")
        .Method("OnAtlas", [](ResManager& r, std::function<void(const std::string&)> fn) { r.OnAtlas(std::move(fn)); })
        .Params("atlasRequested")
        .Method<&ResManager::UnloadUnusedAssets>("UnloadUnusedAssets");

    lua::Class<AbLoaderStatics>("AbLoader")
        .StaticProperty("CurrentModule", [] { return AbLoader::CurrentModule(); },
                        [](const std::string& m) { AbLoader::SetCurrentModule(m); })
        .StaticProperty("Hall", [] { return AbLoader::Hall; })
        .StaticProperty("Default", [] { return AbLoader::Default; })
        .Static("Init", [] { AbLoader::Init(); })
        .Static("LoadAssetBundleAsMainFest", [](const std::string& module, const std::string& name) {
            AbLoader::LoadAssetBundleAsMainFest(module, name);
        })
        .Params("moduleName, name")
        .Static("LoadDefaultAssetBundleAsMainFest", [] { AbLoader::LoadDefaultAssetBundleAsMainFest(); })
        .Static("LoadFromBundleImmediate", [](const std::string& name) { return AbLoader::LoadFromBundleImmediate(name); })
        .Params("name")
        .Static("LoadFromBundleImmediate", [](const std::string& module, const std::string& name) {
            return AbLoader::LoadFromBundleImmediate(module, name);
        })
        .Params("module, name")
        .Static("load", [](const std::string& module, const std::string& name) { return AbLoader::load(module, name); })
        .Params("moduleName, name")
        .Static("UnLoadAB", [](const std::string& module, const std::string& bundle, bool all) {
            AbLoader::UnLoadAB(module, bundle, all);
        })
        .Params("module, bundleName, unloadAllLoadedObjects")
        .Static("UnLoadAllAB", [](bool all) { AbLoader::UnLoadAllAB(all); })
        .Params("unloadAllLoadedObjects")
        .Static("GetAllABList", [] { return AbLoader::GetAllABList(); })
        .Static("GetBundlePath", [](const std::string& module, const std::string& name) {
            return AbLoader::GetBundlePath(module, name);
        })
        .Params("moduleName, name")
        .Static("GetStreamAssetsBundlePath", [](const std::string& module, const std::string& name) {
            return AbLoader::GetStreamAssetsBundlePath(module, name);
        })
        .Params("moduleName, name")
        // The list form: a table of bundle names.
        .Static("UnLoadAB", [](const std::string& module, const std::vector<std::string>& list, bool all) {
            AbLoader::UnLoadAB(module, list, all);
        })
        .Params("module, abList, unloadAllLoadedObjects");

    lua::Class<TextureCodecStatics>("TextureCodecUtils")
        .Static("TextureLoadImage", [](int w, int h, const std::string& bytes) {
            return TextureCodecUtils::TextureLoadImage(w, h, bytes);  // the script's own texture
        })
        .Params("w, h, bytes")
        .Static("TextureEncodeToPNG", [](const engine::Texture2D& t) { return TextureCodecUtils::TextureEncodeToPNG(t); })
        .Params("texture")
        .Static("TextureEncodeToJPG", [](const engine::Texture2D& t) { return TextureCodecUtils::TextureEncodeToJPG(t); })
        .Params("texture");
}

}  // namespace ardel
