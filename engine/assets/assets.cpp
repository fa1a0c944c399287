#include "engine/assets/assets.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/scene/engine.h"
#include "engine/assets/image_codec.h"

namespace ardel::engine {

void Asset::DestroyAsset() {
    if (destroyed()) return;
    ReleaseData();
    MarkDestroyed();
}

// --- value types and kinds

Texture2D::Texture2D(std::string name, int w, int h, TextureFormat format) : Texture(std::move(name)) {
    if (w < 0 || h < 0 || w > kMaxSize || h > kMaxSize) {
        throw std::invalid_argument("texture size " + std::to_string(w) + "x" + std::to_string(h) +
                                    " is outside 0.." + std::to_string(kMaxSize));
    }
    m_width = w;
    m_height = h;
    m_format = format;
    m_pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
}

std::array<std::uint8_t, 4> Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) throw std::out_of_range("pixel outside the texture");
    const auto* p = &m_pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel(int x, int y, std::array<std::uint8_t, 4> rgba) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) throw std::out_of_range("pixel outside the texture");
    std::memcpy(&m_pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)) * 4],
                rgba.data(), 4);
    ++m_generation;
}

void Texture2D::Reinitialize(int w, int h, TextureFormat format, std::vector<std::uint8_t> rgba) {
    if (w < 0 || h < 0 || w > kMaxSize || h > kMaxSize ||
        rgba.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {
        throw std::invalid_argument("texture pixels do not match the size");
    }
    m_width = w;
    m_height = h;
    m_format = format;
    m_pixels = std::move(rgba);
    ++m_generation;
}

bool Texture2D::LoadImage(std::string_view bytes, std::string* whyNot) {
    auto img = codec::DecodeImage(bytes, kMaxSize, whyNot);
    if (!img) return false;
    Reinitialize(img->width, img->height, img->channels == 4 || img->channels == 2 ? TextureFormat::RGBA32 : TextureFormat::RGB24,
                 std::move(img->rgba));
    return true;
}

void Texture2D::ReleaseData() {
    std::vector<std::uint8_t>().swap(m_pixels);
    m_width = m_height = 0;
    ++m_generation;
}

Sprite::Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
    : Asset(std::move(name)), m_texture(std::move(texture)), m_rect(rect), m_pivot(pivot), m_pixelsPerUnit(pixelsPerUnit) {}

SpriteAtlas::SpriteAtlas(std::string name, std::string tag, std::vector<std::shared_ptr<Sprite>> sprites)
    : Asset(std::move(name)), m_tag(std::move(tag)), m_sprites(std::move(sprites)) {}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    for (const auto& s : m_sprites) {
        if (s && s->name() == name) return s;
    }
    return nullptr;
}

Material::Material(std::string name, std::string shader) : Asset(std::move(name)), m_shader(std::move(shader)) {}
Material::Material(std::string name, const Material& source)
    : Asset(std::move(name)), m_shader(source.m_shader), m_properties(source.m_properties) {}

void Material::Set(std::string_view name, Property value) {
    auto it = m_properties.find(name);
    if (it != m_properties.end()) {
        it->second = std::move(value);
    } else {
        m_properties.emplace(std::string(name), std::move(value));
    }
}

namespace {
template <class T>
T GetAs(const std::map<std::string, Material::Property, std::less<>>& props, std::string_view name, T fallback) {
    auto it = props.find(name);
    if (it == props.end()) return fallback;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return fallback;
}
}  // namespace

float Material::GetFloat(std::string_view name) const { return GetAs<float>(m_properties, name, 0.0f); }
Color Material::GetColor(std::string_view name) const { return GetAs<Color>(m_properties, name, Color{0, 0, 0, 0}); }
Vector4 Material::GetVector(std::string_view name) const { return GetAs<Vector4>(m_properties, name, {}); }
Matrix4x4 Material::GetMatrix(std::string_view name) const {
    return GetAs<Matrix4x4>(m_properties, name, Matrix4x4::identity());
}
std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
    return GetAs<std::shared_ptr<Texture>>(m_properties, name, nullptr);
}
std::vector<std::string> Material::GetPropertyNames() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : m_properties) out.push_back(k);
    return out;
}

AnimationClip::AnimationClip(std::string name, float length, float frameRate, bool loop, std::vector<AnimationEvent> events)
    : Asset(std::move(name)), m_length(length), m_frameRate(frameRate), m_loop(loop), m_events(std::move(events)) {}

RuntimeAnimatorController::RuntimeAnimatorController(std::string name, nlohmann::json description)
    : Asset(std::move(name)), m_description(std::move(description)), m_controller(AnimatorController::FromJson(m_description)) {}

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : Asset(std::move(name)), m_channels(channels), m_frequency(frequency), m_data(std::move(samples)) {}

Font::Font(std::string name, std::vector<std::string> fontNames, int fontSize, int lineHeight, std::string data)
    : Asset(std::move(name)), m_fontNames(std::move(fontNames)), m_fontSize(fontSize), m_lineHeight(lineHeight), m_data(std::move(data)) {}

BundleManifest::BundleManifest(std::string name, std::vector<std::pair<std::string, std::vector<std::string>>> bundles)
    : Asset(std::move(name)) {
    for (auto& [bundle, deps] : bundles) {
        if (m_index.count(bundle)) continue;
        m_index.emplace(bundle, m_names.size());
        m_names.push_back(std::move(bundle));
        m_deps.push_back(std::move(deps));
    }
}

const std::vector<std::string>& BundleManifest::GetAllDependencies(std::string_view bundle) const {
    static const std::vector<std::string> kNone;
    auto it = m_index.find(bundle);
    return it == m_index.end() ? kNone : m_deps[it->second];
}

nlohmann::json BundleManifest::ToJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        list.push_back({{"name", m_names[i]}, {"dependencies", m_deps[i]}});
    }
    return {{"bundles", list}};
}

// --- store

void AsyncOperation::OnCompleted(std::function<void()> callback) {
    if (!callback) return;
    if (m_done) {
        callback();
    } else {
        m_callbacks.push_back(std::move(callback));
    }
}

void AsyncOperation::Complete() {
    if (m_done) return;
    m_done = true;
    auto callbacks = std::move(m_callbacks);
    for (auto& cb : callbacks) cb();
}

namespace {
std::vector<std::shared_ptr<Asset>>& Store() {
    static std::vector<std::shared_ptr<Asset>> store;
    return store;
}
}  // namespace

void AssetStore::Add(const std::shared_ptr<Asset>& asset) {
    if (asset) Store().push_back(asset);
}

std::size_t AssetStore::liveCount() { return Store().size(); }

void AssetStore::Remove(const Asset* asset) {
    auto& s = Store();
    s.erase(std::remove_if(s.begin(), s.end(), [asset](const auto& a) { return a.get() == asset; }), s.end());
}

std::size_t AssetStore::ReleaseUnused() {
    auto& s = Store();
    std::size_t released = 0;
    for (;;) {
        std::vector<std::shared_ptr<Asset>> unused, kept;
        for (auto& a : s) {
            (a.use_count() > 1 && !a->destroyed() ? kept : unused).push_back(std::move(a));
        }
        s = std::move(kept);
        if (unused.empty()) break;
        for (auto& a : unused) {
            if (!a->destroyed()) ++released;
            a->DestroyAsset();
        }
        // Dropping them may leave what only they held unused in turn.
    }
    return released;
}

std::shared_ptr<AsyncOperation> AssetStore::UnloadUnusedAssets() {
    auto op = std::make_shared<AsyncOperation>();
    auto run = [op] {
        ReleaseUnused();
        op->Complete();
    };
    if (auto* engine = Engine::CurrentOrNull()) {
        engine->mainThread().Post(std::move(run));
    } else {
        run();
    }
    return op;
}

}  // namespace ardel::engine
