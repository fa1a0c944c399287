#pragma once
// The asset kinds: what built-in resources and bundles hold. Every asset is
// an engine object (name, instance id, handles that read empty once it is
// destroyed) shared through std::shared_ptr; the asset store keeps every
// loaded asset until UnloadUnusedAssets finds nothing else holding it.
//
// Files map to kinds by their ending (see AssetKindOfFile); each kind's
// endings and decoder are in engine/assets/kinds/, listed in the registry of
// asset_kinds.h. The JSON kinds are described in the README's content section.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/base/math.h"
#include "engine/scene/object.h"

namespace ardel::engine {

enum class AssetKind {
    Any,
    TextAsset,
    Template,
    Texture,
    Sprite,
    SpriteAtlas,
    Material,
    AnimationClip,
    AnimatorController,
    AudioClip,
    Font,
    Manifest,
};
std::string_view AssetKindName(AssetKind kind);

class Asset : public Object, public std::enable_shared_from_this<Asset> {
public:
    using Object::Object;
    virtual AssetKind kind() const = 0;
    // Destroys the asset: handles read empty and its data is released. Other
    // holders of the shared pointer keep a valid, destroyed object.
    void DestroyAsset();

protected:
    virtual void ReleaseData() {}
};

class TextAsset final : public Asset {
public:
    TextAsset(std::string name, std::string bytes) : Asset(std::move(name)), m_bytes(std::move(bytes)) {}
    AssetKind kind() const override { return AssetKind::TextAsset; }
    const std::string& text() const { return m_bytes; }
    const std::string& bytes() const { return m_bytes; }

private:
    void ReleaseData() override { std::string().swap(m_bytes); }
    std::string m_bytes;
};

// A scene-object description that Engine::Instantiate builds.
class Template final : public Asset {
public:
    Template(std::string name, nlohmann::json description, std::string source)
        : Asset(std::move(name)), m_description(std::move(description)), m_source(std::move(source)) {}
    AssetKind kind() const override { return AssetKind::Template; }
    const nlohmann::json& description() const { return m_description; }
    const std::string& source() const { return m_source; }

private:
    nlohmann::json m_description;
    std::string m_source;
};

enum class TextureFormat { RGBA32, RGB24 };
// How a drawn texture is sampled: the nearest texel, or the four nearest blended.
enum class FilterMode { Point = 0, Bilinear = 1 };
// Sampling past a texture's edge: tile it, or keep the edge texels.
enum class TextureWrapMode { Repeat = 0, Clamp = 1 };

// Any texture: textures of other kinds (render targets, say) derive from it.
class Texture : public Asset {
public:
    using Asset::Asset;
    AssetKind kind() const override { return AssetKind::Texture; }
    virtual int width() const = 0;
    virtual int height() const = 0;
};

// Pixels kept in memory as RGBA, 4 bytes a pixel, row 0 at the top; always
// readable by code.
class Texture2D final : public Texture {
public:
    // The largest side a texture may have.
    static constexpr int kMaxSize = 16384;
    // A texture of w x h transparent black pixels; throws std::invalid_argument
    // for a negative size or a side above kMaxSize.
    Texture2D(std::string name, int w, int h, TextureFormat format = TextureFormat::RGBA32);
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    TextureFormat format() const { return m_format; }
    bool isReadable() const { return true; }
    // Sampling when drawn (bilinear and clamped unless set).
    FilterMode filterMode() const { return m_filterMode; }
    void SetFilterMode(FilterMode mode) { m_filterMode = mode; }
    TextureWrapMode wrapMode() const { return m_wrapMode; }
    void SetWrapMode(TextureWrapMode mode) { m_wrapMode = mode; }
    const std::vector<std::uint8_t>& GetRawTextureData() const { return m_pixels; }
    // Changes whenever the pixels or the size change: renderers that keep
    // a copy (an uploaded texture, the last frame) know when to refresh it.
    std::uint64_t generation() const { return m_generation; }
    // RGBA of one pixel; throws std::out_of_range outside the texture.
    std::array<std::uint8_t, 4> GetPixel(int x, int y) const;
    void SetPixel(int x, int y, std::array<std::uint8_t, 4> rgba);
    // Replaces size, format and pixels (rgba.size() must be w * h * 4).
    void Reinitialize(int w, int h, TextureFormat format, std::vector<std::uint8_t> rgba);
    // Decodes PNG or JPEG bytes into the texture; false (texture unchanged)
    // when they are not an image this engine decodes, with the reason in
    // `whyNot` when given (a damaged file, one over the decode limits...).
    bool LoadImage(std::string_view bytes, std::string* whyNot = nullptr);

private:
    void ReleaseData() override;
    int m_width = 0, m_height = 0;
    TextureFormat m_format = TextureFormat::RGBA32;
    FilterMode m_filterMode = FilterMode::Bilinear;
    TextureWrapMode m_wrapMode = TextureWrapMode::Clamp;
    std::vector<std::uint8_t> m_pixels;
    std::uint64_t m_generation = 0;
};

class Sprite final : public Asset {
public:
    // rect in pixels of the texture, pivot relative to the rect (0..1).
    Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit);
    AssetKind kind() const override { return AssetKind::Sprite; }
    const std::shared_ptr<Texture2D>& texture() const { return m_texture; }
    const Rect& rect() const { return m_rect; }
    const Vector2& pivot() const { return m_pivot; }
    float pixelsPerUnit() const { return m_pixelsPerUnit; }

private:
    void ReleaseData() override { m_texture.reset(); }
    std::shared_ptr<Texture2D> m_texture;
    Rect m_rect;
    Vector2 m_pivot;
    float m_pixelsPerUnit;
};

class SpriteAtlas final : public Asset {
public:
    SpriteAtlas(std::string name, std::string tag, std::vector<std::shared_ptr<Sprite>> sprites);
    AssetKind kind() const override { return AssetKind::SpriteAtlas; }
    const std::string& tag() const { return m_tag; }
    std::size_t spriteCount() const { return m_sprites.size(); }
    // nullptr when the atlas has no sprite of that name.
    std::shared_ptr<Sprite> GetSprite(std::string_view name) const;
    const std::vector<std::shared_ptr<Sprite>>& GetSprites() const { return m_sprites; }

private:
    void ReleaseData() override { m_sprites.clear(); }
    std::string m_tag;
    std::vector<std::shared_ptr<Sprite>> m_sprites;
};

class Material final : public Asset {
public:
    using Property = std::variant<float, Color, Vector4, Matrix4x4, std::shared_ptr<Texture>>;

    Material(std::string name, std::string shader);
    // A copy of another material: its shader and every property.
    Material(std::string name, const Material& source);
    AssetKind kind() const override { return AssetKind::Material; }

    const std::string& shader() const { return m_shader; }
    void SetShader(std::string shader) { m_shader = std::move(shader); }
    bool HasProperty(std::string_view name) const { return m_properties.find(name) != m_properties.end(); }
    // Getters give the type's zero (identity for matrices, nullptr for
    // textures) when the property is absent or of another type.
    void SetFloat(std::string_view name, float value) { Set(name, value); }
    float GetFloat(std::string_view name) const;
    void SetColor(std::string_view name, Color value) { Set(name, value); }
    Color GetColor(std::string_view name) const;
    void SetVector(std::string_view name, Vector4 value) { Set(name, value); }
    Vector4 GetVector(std::string_view name) const;
    void SetMatrix(std::string_view name, const Matrix4x4& value) { Set(name, value); }
    Matrix4x4 GetMatrix(std::string_view name) const;
    void SetTexture(std::string_view name, std::shared_ptr<Texture> value) { Set(name, std::move(value)); }
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    void CopyPropertiesFromMaterial(const Material& other) { m_properties = other.m_properties; }
    std::vector<std::string> GetPropertyNames() const;

private:
    void Set(std::string_view name, Property value);
    void ReleaseData() override { m_properties.clear(); }
    std::string m_shader;
    std::map<std::string, Property, std::less<>> m_properties;
};

struct AnimationEvent {
    float time = 0;
    std::string functionName;
    std::string stringParameter;
    bool operator==(const AnimationEvent&) const = default;
};

class AnimationClip final : public Asset {
public:
    AnimationClip(std::string name, float length, float frameRate, bool loop, std::vector<AnimationEvent> events);
    AssetKind kind() const override { return AssetKind::AnimationClip; }
    float length() const { return m_length; }
    float frameRate() const { return m_frameRate; }
    bool loop() const { return m_loop; }
    const std::vector<AnimationEvent>& events() const { return m_events; }

private:
    float m_length, m_frameRate;
    bool m_loop;
    std::vector<AnimationEvent> m_events;
};

// A state-machine controller as an asset; Animator::SetController takes its controller().
class RuntimeAnimatorController final : public Asset {
public:
    RuntimeAnimatorController(std::string name, nlohmann::json description);
    AssetKind kind() const override { return AssetKind::AnimatorController; }
    const AnimatorController& controller() const { return m_controller; }
    const nlohmann::json& description() const { return m_description; }

private:
    nlohmann::json m_description;
    AnimatorController m_controller;
};

// Decoded audio: interleaved float samples in [-1, 1].
class AudioClip final : public Asset {
public:
    AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);
    AssetKind kind() const override { return AssetKind::AudioClip; }
    int channels() const { return m_channels; }
    int frequency() const { return m_frequency; }
    // Samples per channel.
    std::size_t samples() const { return m_channels > 0 ? m_data.size() / static_cast<std::size_t>(m_channels) : 0; }
    float length() const { return m_frequency > 0 ? static_cast<float>(samples()) / static_cast<float>(m_frequency) : 0; }
    const std::vector<float>& GetData() const { return m_data; }

private:
    void ReleaseData() override { std::vector<float>().swap(m_data); }
    int m_channels, m_frequency;
    std::vector<float> m_data;
};

class Font final : public Asset {
public:
    Font(std::string name, std::vector<std::string> fontNames, int fontSize, int lineHeight, std::string data);
    AssetKind kind() const override { return AssetKind::Font; }
    const std::vector<std::string>& fontNames() const { return m_fontNames; }
    int fontSize() const { return m_fontSize; }
    int lineHeight() const { return m_lineHeight; }
    // The font file's bytes (TrueType or OpenType), empty for a described font.
    const std::string& data() const { return m_data; }

private:
    void ReleaseData() override { std::string().swap(m_data); }
    std::vector<std::string> m_fontNames;
    int m_fontSize, m_lineHeight;
    std::string m_data;
};

// A module's list of bundles (lower-case names) with each one's complete,
// transitive dependency list.
class BundleManifest final : public Asset {
public:
    BundleManifest(std::string name, std::vector<std::pair<std::string, std::vector<std::string>>> bundles);
    AssetKind kind() const override { return AssetKind::Manifest; }
    const std::vector<std::string>& GetAllAssetBundles() const { return m_names; }
    // Exact name; an unknown bundle has no dependencies.
    const std::vector<std::string>& GetAllDependencies(std::string_view bundle) const;
    nlohmann::json ToJson() const;

private:
    std::vector<std::string> m_names;
    std::vector<std::vector<std::string>> m_deps;
    std::map<std::string, std::size_t, std::less<>> m_index;
};

// Decoding files into assets ---------------------------------------------

// Thrown for a file whose content does not make an asset of its kind.
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The kind a file name stands for, by its ending, and the name without that
// ending ("Main.template.json" -> Template, "Main"). Absent for an unknown
// ending.
struct KindOfFile {
    AssetKind kind;
    std::string assetName;
    // The ending names a JSON object description (".sprite.json", not ".json").
    bool jsonObject = false;
};
std::optional<KindOfFile> AssetKindOfFile(std::string_view fileName);
// The endings that hold a kind, most specific first.
std::vector<std::string_view> EndingsOfKind(AssetKind kind);

// Finds an asset a description names (a sprite's texture, say).
using AssetResolver = std::function<std::shared_ptr<Asset>(std::string_view name, AssetKind kind)>;

// Builds the asset of `kind` from a file's bytes; `source` names the file in
// errors. Throws AssetError.
std::shared_ptr<Asset> DecodeAsset(std::string name, AssetKind kind, std::string_view bytes,
                                   const AssetResolver& resolve, std::string_view source);

// Audio file bytes to samples (WAV: PCM 8/16/24/32-bit or 32-bit float; OGG
// Vorbis). Throws AssetError. In kinds/audio_kind.cpp.
std::shared_ptr<AudioClip> DecodeAudio(std::string name, std::string_view bytes, std::string_view source);

// The asset store ---------------------------------------------------------

// Started release of unused assets; done once it has run.
class AsyncOperation {
public:
    bool isDone() const { return m_done; }
    // Called once when done (at once if it already is).
    void OnCompleted(std::function<void()> callback);
    void Complete();

private:
    bool m_done = false;
    std::vector<std::function<void()>> m_callbacks;
};

class AssetStore {
public:
    // Keeps a loaded asset until it is released.
    static void Add(const std::shared_ptr<Asset>& asset);
    static std::size_t liveCount();
    // Destroys every stored asset that nothing else holds (repeated, so a
    // texture only a released sprite held goes too); returns how many. A
    // script's reference is a holder: the bridge's userdata of an asset
    // shares its std::shared_ptr.
    static std::size_t ReleaseUnused();
    // Starts ReleaseUnused on the running engine's main-thread queue (it
    // runs at the end of this frame, or of the next one when called outside
    // a frame); without an engine it runs at once.
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
    // Drops an asset from the store (an unloaded bundle's destroyed assets).
    static void Remove(const Asset* asset);
};

}  // namespace ardel::engine
