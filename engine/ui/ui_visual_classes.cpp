/*
 * Tells the component registry how the fields of the visual UI components are read and written by
 * name. Writes go through the components' own setters, so a value from scene data marks geometry
 * and layout just as a call from code does. Properties typed as json accept more than one form,
 * such as a name or null, and check the form themselves.
 */
#include "engine/ui/ui_visual_classes.h"

#include <stdexcept>

#include "engine/assets/resources.h"
#include "engine/base/log.h"
#include "engine/base/math_json.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/ui_text.h"

namespace ardel::engine {

namespace {
using json = nlohmann::json;

// Accepts a name or a number, so "MiddleCenter" and 4 mean the same. The range is checked before
// the cast, and a bad value throws rather than falling back to a default.
TextAnchor AnchorFromJson(const json& v) {
    if (v.is_string()) return ParseTextAnchor(v.get<std::string>());
    const int i = ComponentRegistry::FieldValue<int>(v);
    if (i < 0 || i > 8) throw std::out_of_range("alignment is 0..8 or a name UpperLeft ... LowerRight");
    return static_cast<TextAnchor>(i);
}
}  // namespace

void RegisterUiVisualClasses() {
    static bool done = false;  // the fields would be added twice
    if (done) return;
    done = true;
    auto& registry = ComponentRegistry::Instance();
    // The sprite is handed over as raw json in both directions; Image interprets it.
    registry.Register<Image>("Image")
        .Base<Graphic>()
        .Property<json>("sprite", [](const Image& i) { return i.spriteSource(); },
                        [](Image& i, const json& v) { i.SetSpriteSource(v); })
        .Property<bool>("preserveAspect", [](const Image& i) { return i.preserveAspect(); },
                        [](Image& i, bool on) { i.SetPreserveAspect(on); });
    registry.Register<RawImage>("RawImage")
        .Base<Graphic>()
        .Property<json>("texture",
                        [](const RawImage& r) { return r.texture() ? json(r.texture()->name()) : json(nullptr); },
                        [](RawImage& r, const json& v) {
                            // Null takes the texture away without touching Resources.
                            if (v.is_null()) return r.SetTexture(nullptr);
                            if (!v.is_string()) throw std::invalid_argument("texture is a resource path or null");
                            auto tex = Resources::Load<Texture>(v.get<std::string>(), AssetKind::Texture);
                            // A path that finds nothing is only logged, and the image then gets a
                            // null texture; a value of the wrong type throws instead.
                            if (!tex) Log::Warning("RawImage: no texture resource '" + v.get<std::string>() + "'");
                            r.SetTexture(std::move(tex));
                        })
        .Property<Rect>("uvRect", [](const RawImage& r) { return r.uvRect(); }, [](RawImage& r, Rect uv) { r.SetUVRect(uv); });
    // Text was a plain component before it drew; the two old fields keep their names.
    registry.Register<Text>("Text")
        .Base<Graphic>()
        .Property<std::string>("text", [](const Text& t) { return t.text; },
                               [](Text& t, std::string s) { t.SetText(std::move(s)); })
        .Property<int>("fontSize", [](const Text& t) { return t.fontSize; }, [](Text& t, int s) { t.SetFontSize(s); })
        .Property<json>("font", [](const Text& t) { return t.font().empty() ? json(nullptr) : json(t.font()); },
                        [](Text& t, const json& v) {
                            // Null and "" both choose the default font, and both read back as
                            // null. A name is only stored here: whether such a font exists shows
                            // when Text::face() resolves it, and an unknown one gives a warning
                            // there, not an error here.
                            if (!v.is_null() && !v.is_string()) throw std::invalid_argument("font is a font name or null");
                            t.SetFont(v.is_null() ? std::string() : v.get<std::string>());
                        })
        .Property<json>("alignment", [](const Text& t) { return json(std::string(TextAnchorName(t.alignment()))); },
                        [](Text& t, const json& v) { t.SetAlignment(AnchorFromJson(v)); })
        .Property<bool>("richText", [](const Text& t) { return t.richText(); }, [](Text& t, bool on) { t.SetRichText(on); });
    // InputField is a selectable: it registers with the widgets.
    registry.Register<RectMask>("RectMask");
}

}  // namespace ardel::engine
