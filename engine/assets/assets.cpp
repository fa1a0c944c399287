#include "engine/assets/assets.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/scene/engine.h"
#include "engine/assets/image_codec.h"

namespace ardel::engine {

std::string_view AssetKindName(AssetKind kind) {
    switch (kind) {
        case AssetKind::Any: return "any";
        case AssetKind::TextAsset: return "text";
        case AssetKind::Template: return "template";
        case AssetKind::Texture: return "texture";
        case AssetKind::Sprite: return "sprite";
        case AssetKind::SpriteAtlas: return "atlas";
        case AssetKind::Material: return "material";
        case AssetKind::AnimationClip: return "animation";
        case AssetKind::AnimatorController: return "controller";
        case AssetKind::AudioClip: return "audio";
        case AssetKind::Font: return "font";
        case AssetKind::Manifest: return "manifest";
    }
    return "?";
}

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
}

bool Texture2D::LoadImage(std::string_view bytes) {
    auto img = codec::DecodeImage(bytes, kMaxSize);
    if (!img) return false;
    Reinitialize(img->width, img->height, img->channels == 4 || img->channels == 2 ? TextureFormat::RGBA32 : TextureFormat::RGB24,
                 std::move(img->rgba));
    return true;
}

void Texture2D::ReleaseData() {
    std::vector<std::uint8_t>().swap(m_pixels);
    m_width = m_height = 0;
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

// --- file endings

namespace {
struct Ending {
    std::string_view ending;
    AssetKind kind;
};
// Most specific first: "x.sprite.json" is a sprite, "x.json" a text.
constexpr Ending kEndings[] = {
    {".template.json", AssetKind::Template},
    {".sprite.json", AssetKind::Sprite},
    {".atlas.json", AssetKind::SpriteAtlas},
    {".mat.json", AssetKind::Material},
    {".anim.json", AssetKind::AnimationClip},
    {".controller.json", AssetKind::AnimatorController},
    {".font.json", AssetKind::Font},
    {".manifest.json", AssetKind::Manifest},
    {".png", AssetKind::Texture},
    {".jpg", AssetKind::Texture},
    {".jpeg", AssetKind::Texture},
    {".wav", AssetKind::AudioClip},
    {".ogg", AssetKind::AudioClip},
    {".ttf", AssetKind::Font},
    {".otf", AssetKind::Font},
    {".txt", AssetKind::TextAsset},
    {".bytes", AssetKind::TextAsset},
    {".json", AssetKind::TextAsset},
    {".xml", AssetKind::TextAsset},
    {".csv", AssetKind::TextAsset},
    {".md", AssetKind::TextAsset},
    {".yaml", AssetKind::TextAsset},
    {".html", AssetKind::TextAsset},
    {".htm", AssetKind::TextAsset},
    {".lua", AssetKind::TextAsset},
};

bool EndsWithNoCase(std::string_view s, std::string_view end) {
    if (s.size() <= end.size()) return false;  // a bare ending is no name
    for (std::size_t i = 0; i < end.size(); ++i) {
        char c = s[s.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i]) return false;
    }
    return true;
}
}  // namespace

std::optional<KindOfFile> AssetKindOfFile(std::string_view fileName) {
    for (const auto& e : kEndings) {
        if (EndsWithNoCase(fileName, e.ending)) {
            return KindOfFile{e.kind, std::string(fileName.substr(0, fileName.size() - e.ending.size()))};
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> EndingsOfKind(AssetKind kind) {
    std::vector<std::string_view> out;
    for (const auto& e : kEndings) {
        if (kind == AssetKind::Any || e.kind == kind) out.push_back(e.ending);
    }
    return out;
}

// --- decoding

namespace {
[[noreturn]] void Fail(std::string_view source, const std::string& what) {
    throw AssetError(std::string(source) + ": " + what);
}

nlohmann::json ParseJson(std::string_view bytes, std::string_view source) {
    try {
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::parse_error& e) {
        Fail(source, e.what());
    }
}

template <class T>
std::shared_ptr<T> Resolve(const AssetResolver& resolve, const nlohmann::json& ref, AssetKind kind, std::string_view source) {
    if (!ref.is_string()) Fail(source, "expected the name of a " + std::string(AssetKindName(kind)));
    auto name = ref.get<std::string>();
    auto asset = resolve ? std::dynamic_pointer_cast<T>(resolve(name, kind)) : nullptr;
    if (!asset) Fail(source, "no " + std::string(AssetKindName(kind)) + " named '" + name + "'");
    return asset;
}

std::vector<float> Floats(const nlohmann::json& j, std::size_t n, std::string_view source, std::string_view what) {
    if (!j.is_array() || j.size() != n) Fail(source, std::string(what) + " needs " + std::to_string(n) + " numbers");
    std::vector<float> out;
    for (const auto& v : j) {
        if (!v.is_number()) Fail(source, std::string(what) + " needs numbers");
        out.push_back(v.get<float>());
    }
    return out;
}

std::shared_ptr<Sprite> MakeSprite(std::string name, const nlohmann::json& d, const AssetResolver& resolve, std::string_view source) {
    if (!d.is_object()) Fail(source, "a sprite is a JSON object");
    auto tex = Resolve<Texture2D>(resolve, d.value("texture", nlohmann::json()), AssetKind::Texture, source);
    Rect rect{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())};
    if (d.contains("rect")) {
        auto r = Floats(d["rect"], 4, source, "rect");
        rect = {r[0], r[1], r[2], r[3]};
        if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 || rect.x + rect.width > static_cast<float>(tex->width()) ||
            rect.y + rect.height > static_cast<float>(tex->height())) {
            Fail(source, "sprite rect lies outside its texture");
        }
    }
    Vector2 pivot{0.5f, 0.5f};
    if (d.contains("pivot")) {
        auto p = Floats(d["pivot"], 2, source, "pivot");
        pivot = {p[0], p[1]};
    }
    return std::make_shared<Sprite>(d.value("name", std::move(name)), std::move(tex), rect, pivot,
                                    d.value("pixelsPerUnit", 100.0f));
}
}  // namespace

std::shared_ptr<AudioClip> DecodeAudio(std::string name, std::string_view b, std::string_view source) {
    auto u16 = [&](std::size_t i) { return static_cast<unsigned>(static_cast<std::uint8_t>(b[i]) | (static_cast<std::uint8_t>(b[i + 1]) << 8)); };
    auto u32 = [&](std::size_t i) { return u16(i) | (u16(i + 2) << 16); };
    if (b.size() >= 4 && b.substr(0, 4) == "OggS") {
        auto s = codec::DecodeVorbis(b);
        if (!s) Fail(source, "not an OGG Vorbis stream this engine decodes");
        return std::make_shared<AudioClip>(std::move(name), s->channels, s->frequency, std::move(s->data));
    }
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") Fail(source, "not a WAV or OGG file");
    unsigned format = 0, channels = 0, rate = 0, bits = 0;
    std::string_view data;
    bool haveFmt = false, haveData = false;
    for (std::size_t pos = 12; pos + 8 <= b.size();) {
        std::string_view id = b.substr(pos, 4);
        std::size_t size = u32(pos + 4);
        std::size_t body = pos + 8;
        if (size > b.size() - body) size = b.size() - body;  // a truncated last chunk: take what is there
        if (id == "fmt " && size >= 16) {
            format = u16(body);
            channels = u16(body + 2);
            rate = u32(body + 4);
            bits = u16(body + 14);
            if (format == 0xFFFE && size >= 26) format = u16(body + 24);  // extensible: the sub-format's first word
            haveFmt = true;
        } else if (id == "data") {
            data = b.substr(body, size);
            haveData = true;
        }
        pos = body + size + (size & 1);
    }
    if (!haveFmt || !haveData) Fail(source, "WAV file without fmt or data chunk");
    if (channels == 0 || channels > 16 || rate == 0) Fail(source, "WAV file with bad channels or rate");
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == 3 && bits == 32;
    if (!pcm && !flt) Fail(source, "WAV sample format " + std::to_string(format) + "/" + std::to_string(bits) + " bits is not supported");
    const std::size_t width = bits / 8;
    const std::size_t frames = data.size() / (width * channels);
    std::vector<float> out(frames * channels);
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
    for (std::size_t i = 0; i < out.size(); ++i, p += width) {
        float v = 0;
        if (flt) {
            std::uint32_t w = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
            std::memcpy(&v, &w, 4);
        } else if (bits == 8) {
            v = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        } else if (bits == 16) {
            v = static_cast<float>(static_cast<std::int16_t>(p[0] | (p[1] << 8))) / 32768.0f;
        } else if (bits == 24) {
            std::int32_t s = static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
                                                       (static_cast<std::uint32_t>(p[2]) << 24)) >> 8;
            v = static_cast<float>(s) / 8388608.0f;
        } else {
            std::int32_t s = static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
            v = static_cast<float>(static_cast<double>(s) / 2147483648.0);
        }
        out[i] = v;
    }
    return std::make_shared<AudioClip>(std::move(name), static_cast<int>(channels), static_cast<int>(rate), std::move(out));
}

namespace {
std::shared_ptr<Asset> Decode(std::string name, AssetKind kind, std::string_view bytes, const AssetResolver& resolve,
                              std::string_view source) {
    switch (kind) {
        case AssetKind::Any:
            Fail(source, "no kind given");
        case AssetKind::TextAsset:
            return std::make_shared<TextAsset>(std::move(name), std::string(bytes));
        case AssetKind::Template:
            return std::make_shared<Template>(std::move(name), ParseJson(bytes, source), std::string(source));
        case AssetKind::Texture: {
            auto tex = std::make_shared<Texture2D>(std::move(name), 0, 0);
            if (!tex->LoadImage(bytes)) Fail(source, "not a PNG or JPEG image this engine decodes");
            return tex;
        }
        case AssetKind::Sprite: {
            // An image file asked for as a sprite is a sprite of the whole image.
            if (auto img = codec::DecodeImage(bytes, Texture2D::kMaxSize)) {
                auto tex = std::make_shared<Texture2D>(name, 0, 0);
                tex->Reinitialize(img->width, img->height, img->channels == 4 ? TextureFormat::RGBA32 : TextureFormat::RGB24,
                                  std::move(img->rgba));
                Rect r{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())};
                return std::make_shared<Sprite>(std::move(name), std::move(tex), r, Vector2{0.5f, 0.5f}, 100.0f);
            }
            return MakeSprite(std::move(name), ParseJson(bytes, source), resolve, source);
        }
        case AssetKind::SpriteAtlas: {
            auto d = ParseJson(bytes, source);
            if (!d.is_object() || !d.contains("sprites") || !d["sprites"].is_array()) Fail(source, "an atlas needs a \"sprites\" list");
            std::vector<std::shared_ptr<Sprite>> sprites;
            for (const auto& s : d["sprites"]) {
                if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) Fail(source, "every atlas sprite needs a name");
                sprites.push_back(MakeSprite(s["name"].get<std::string>(), s, resolve, source));
            }
            std::string tag = d.value("tag", name);
            return std::make_shared<SpriteAtlas>(std::move(name), std::move(tag), std::move(sprites));
        }
        case AssetKind::Material: {
            auto d = ParseJson(bytes, source);
            if (!d.is_object()) Fail(source, "a material is a JSON object");
            auto mat = std::make_shared<Material>(std::move(name), d.value("shader", std::string("Default")));
            const nlohmann::json props = d.value("properties", nlohmann::json::object());
            if (!props.is_object()) Fail(source, "\"properties\" must be an object");
            for (const auto& [prop, v] : props.items()) {
                if (!v.is_object() || v.size() != 1) Fail(source, "property " + prop + " needs one of float, color, vector, matrix, texture");
                const std::string type = v.begin().key();
                const nlohmann::json& value = v.begin().value();
                if (type == "float" && value.is_number()) {
                    mat->SetFloat(prop, value.get<float>());
                } else if (type == "color") {
                    auto c = Floats(value, 4, source, prop);
                    mat->SetColor(prop, {c[0], c[1], c[2], c[3]});
                } else if (type == "vector") {
                    auto c = Floats(value, 4, source, prop);
                    mat->SetVector(prop, {c[0], c[1], c[2], c[3]});
                } else if (type == "matrix") {
                    auto c = Floats(value, 16, source, prop);
                    Matrix4x4 m;
                    std::copy(c.begin(), c.end(), m.m.begin());
                    mat->SetMatrix(prop, m);
                } else if (type == "texture") {
                    mat->SetTexture(prop, Resolve<Texture>(resolve, value, AssetKind::Texture, source));
                } else {
                    Fail(source, "property " + prop + " has an unknown type " + type);
                }
            }
            return mat;
        }
        case AssetKind::AnimationClip: {
            auto d = ParseJson(bytes, source);
            if (!d.is_object()) Fail(source, "an animation clip is a JSON object");
            std::vector<AnimationEvent> events;
            const nlohmann::json list = d.value("events", nlohmann::json::array());
            for (const auto& e : list) {
                if (!e.is_object()) Fail(source, "every event is an object");
                events.push_back({e.value("time", 0.0f), e.value("function", std::string()), e.value("string", std::string())});
            }
            return std::make_shared<AnimationClip>(std::move(name), d.value("length", 1.0f), d.value("frameRate", 30.0f),
                                                   d.value("loop", false), std::move(events));
        }
        case AssetKind::AnimatorController: {
            auto d = ParseJson(bytes, source);
            try {
                return std::make_shared<RuntimeAnimatorController>(std::move(name), std::move(d));
            } catch (const nlohmann::json::exception& e) {
                Fail(source, e.what());
            }
        }
        case AssetKind::AudioClip:
            return DecodeAudio(std::move(name), bytes, source);
        case AssetKind::Font: {
            // TrueType (00 01 00 00, "true") and OpenType ("OTTO") files keep their bytes.
            if (bytes.size() >= 4 && (bytes.substr(0, 4) == std::string_view("\0\1\0\0", 4) || bytes.substr(0, 4) == "OTTO" ||
                                      bytes.substr(0, 4) == "true")) {
                return std::make_shared<Font>(name, std::vector<std::string>{name}, 16, 18, std::string(bytes));
            }
            auto d = ParseJson(bytes, source);
            if (!d.is_object()) Fail(source, "a font is a JSON object or a TrueType file");
            auto names = d.value("fontNames", std::vector<std::string>{name});
            int size = d.value("fontSize", 16);
            return std::make_shared<Font>(std::move(name), std::move(names), size, d.value("lineHeight", size + 2), std::string());
        }
        case AssetKind::Manifest: {
            auto d = ParseJson(bytes, source);
            std::vector<std::pair<std::string, std::vector<std::string>>> bundles;
            if (!d.is_object() || !d.contains("bundles") || !d["bundles"].is_array()) Fail(source, "a manifest needs a \"bundles\" list");
            try {
                for (const auto& b : d["bundles"]) {
                    bundles.emplace_back(b.at("name").get<std::string>(), b.value("dependencies", std::vector<std::string>{}));
                }
            } catch (const nlohmann::json::exception& e) {
                Fail(source, e.what());
            }
            return std::make_shared<BundleManifest>(std::move(name), std::move(bundles));
        }
    }
    Fail(source, "unknown kind");
}
}  // namespace

std::shared_ptr<Asset> DecodeAsset(std::string name, AssetKind kind, std::string_view bytes, const AssetResolver& resolve,
                                   std::string_view source) {
    try {
        return Decode(std::move(name), kind, bytes, resolve, source);
    } catch (const AssetError&) {
        throw;
    } catch (const nlohmann::json::exception& e) {
        // A field of the wrong type, say.
        Fail(source, e.what());
    } catch (const std::invalid_argument& e) {
        // A description a component of its own refuses (an animator controller without layers).
        Fail(source, e.what());
    } catch (const std::out_of_range& e) {
        Fail(source, e.what());
    }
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
