// The scene classes of the image views. Fields of GifraImage (see docs/gif.md):
//   "m_rawImage", "m_imgAspectCtrl": paths relative to the object, or null
//   "m_filterMode": "Point" or "Bilinear"; "m_wrapMode": "Repeat" or "Clamp"
//   "m_loadOnStartUrl", "m_rotateOnLoading", "m_outputDebugLog"
//   "m_loadingTexture": a texture resource path or null
//   "m_urlParam", "m_saveFileParam": text or null
// GifraManager and LodingGif have none.
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/image_cache_hook.h"
#include "engine/assets/resources.h"
#include "engine/base/log.h"
#include "engine/scene/component_registry.h"
#include "media/gif/gifra_image.h"
#include "media/gif/gifra_manager.h"

namespace ardel::gif {

namespace {
using json = nlohmann::json;

// An unset value is written as null and a set but empty one as "". ReadOptionalText keeps the two
// apart on the way back, which matters because DownloadUrl appends a "?" even for an empty
// parameter.
json OptionalText(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }
std::optional<std::string> ReadOptionalText(const json& v, const char* field) {
    if (v.is_null()) return std::nullopt;
    // Other types are refused, not converted: the number 5 throws, with the field name in the
    // message.
    if (!v.is_string()) throw std::invalid_argument(std::string(field) + " is a text or null");
    return v.get<std::string>();
}
// Null and "" both become an empty path here, unlike in ReadOptionalText, where null stays
// distinct from an empty text.
std::string ReadPath(const json& v, const char* field) {
    if (v.is_null()) return {};
    if (!v.is_string()) throw std::invalid_argument(std::string(field) + " is a path or null");
    return v.get<std::string>();
}
}  // namespace

// Later calls return at once, so several start-up paths may call this without registering the
// classes twice.
void RegisterGifClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& registry = engine::ComponentRegistry::Instance();
    // Each Property pairs a getter with a setter for the same field. Fields that may be null go
    // through json so the setter can check the type itself; the others use plain strings and
    // bools. Setters that check a value throw before they assign, so a refused value leaves the
    // field as it was.
    registry.Register<GifraImage>("GifraImage")
        .Property<json>("m_rawImage", [](const GifraImage& g) { return json(g.m_rawImage.path()); },
                        [](GifraImage& g, const json& v) { g.m_rawImage.SetPath(ReadPath(v, "m_rawImage")); })
        .Property<json>("m_imgAspectCtrl", [](const GifraImage& g) { return json(g.m_imgAspectCtrl.path()); },
                        [](GifraImage& g, const json& v) { g.m_imgAspectCtrl.SetPath(ReadPath(v, "m_imgAspectCtrl")); })
        .Property<std::string>(
            "m_filterMode",
            [](const GifraImage& g) { return std::string(g.m_filterMode == engine::FilterMode::Point ? "Point" : "Bilinear"); },
            [](GifraImage& g, const std::string& v) {
                // The match is exact: "point" or an empty text throws instead of falling back to a
                // default.
                if (v != "Point" && v != "Bilinear") throw std::invalid_argument("m_filterMode is \"Point\" or \"Bilinear\"");
                // Only two texts get this far, so anything but "Point" means Bilinear. The getter
                // mirrors this and writes every mode other than Point as "Bilinear".
                g.m_filterMode = v == "Point" ? engine::FilterMode::Point : engine::FilterMode::Bilinear;
            })
        .Property<std::string>(
            "m_wrapMode",
            [](const GifraImage& g) { return std::string(g.m_wrapMode == engine::TextureWrapMode::Repeat ? "Repeat" : "Clamp"); },
            [](GifraImage& g, const std::string& v) {
                // Checked the same way as m_filterMode; a new wrap mode needs changes in the
                // getter, in this test and in the assignment below.
                if (v != "Repeat" && v != "Clamp") throw std::invalid_argument("m_wrapMode is \"Repeat\" or \"Clamp\"");
                g.m_wrapMode = v == "Repeat" ? engine::TextureWrapMode::Repeat : engine::TextureWrapMode::Clamp;
            })
        .Property<std::string>("m_loadOnStartUrl", [](const GifraImage& g) { return g.m_loadOnStartUrl; },
                               [](GifraImage& g, const std::string& v) { g.m_loadOnStartUrl = v; })
        .Property<bool>("m_rotateOnLoading", [](const GifraImage& g) { return g.m_rotateOnLoading; },
                        [](GifraImage& g, bool v) { g.m_rotateOnLoading = v; })
        .Property<bool>("m_outputDebugLog", [](const GifraImage& g) { return g.m_outputDebugLog; },
                        [](GifraImage& g, bool v) { g.m_outputDebugLog = v; })
        .Property<json>("m_loadingTexture",
                        [](const GifraImage& g) { return g.m_loadingTexture ? json(g.m_loadingTexture->name()) : json(nullptr); },
                        [](GifraImage& g, const json& v) {
                            // Null removes the texture without a lookup or a warning.
                            if (v.is_null()) {
                                g.m_loadingTexture = nullptr;
                                return;
                            }
                            if (!v.is_string()) throw std::invalid_argument("m_loadingTexture is a resource path or null");
                            // The texture is loaded when the field is set, not when a view first
                            // needs it.
                            auto tex = engine::Resources::Load<engine::Texture>(v.get<std::string>(), engine::AssetKind::Texture);
                            // A path with no texture behind it is only a warning, so the rest of
                            // the object's fields can still be set; a value of the wrong type
                            // throws above.
                            if (!tex) engine::Log::Warning("GifraImage: no texture resource '" + v.get<std::string>() + "'");
                            // Assigned even when the load failed, so a texture set earlier does
                            // not stay behind under the new path.
                            g.m_loadingTexture = std::move(tex);
                        })
        .Property<json>("m_urlParam", [](const GifraImage& g) { return OptionalText(g.m_urlParam); },
                        [](GifraImage& g, const json& v) { g.m_urlParam = ReadOptionalText(v, "m_urlParam"); })
        .Property<json>("m_saveFileParam", [](const GifraImage& g) { return OptionalText(g.m_saveFileParam); },
                        [](GifraImage& g, const json& v) { g.m_saveFileParam = ReadOptionalText(v, "m_saveFileParam"); });
    registry.Register<GifraManager>("GifraManager");
    registry.Register<LodingGif>("LodingGif");
    // The resource manager's destruction releases the views' cached textures.
    core::SetImageCacheRelease([] { GifraImage::UnLoadCache(); });
}

}  // namespace ardel::gif
