// Script bindings of the visual widgets. Each graphic also offers its
// geometry (vertexCount, GetVertex) and Rebuild(), so a script that changed
// a widget can build and read the new mesh at once instead of waiting for
// the frame's UI step.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "bridge/input_field_lua.h"
#include "bridge/ui_visuals_lua.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/sprite_atlas_registry.h"
#include "engine/ui/ui_text.h"

namespace ardel::lua {

using namespace engine;

namespace {

template <class T>
Class<T>& MeshAccess(Class<T>& cls) {
    cls.Method("Rebuild", [](T& g) { g.Rebuild(); })
        .Property("vertexCount", [](const T& g) { return static_cast<double>(g.mesh().vertices.size()); })
        .Property("mainTexture", [](const T& g) { return g.mainTexture(); })
        // 0-based: {x, y, u, v, r, g, b, a} with colour channels 0..255.
        .Method("GetVertex", [](const T& g, int index) {
            const auto& verts = g.mesh().vertices;
            if (index < 0 || static_cast<std::size_t>(index) >= verts.size()) {
                throw std::out_of_range("vertex index " + std::to_string(index) + " is outside the mesh (" +
                                        std::to_string(verts.size()) + " vertices)");
            }
            const UIVertex& v = verts[static_cast<std::size_t>(index)];
            return std::vector<double>{v.position.x, v.position.y, v.uv0.x, v.uv0.y,
                                       static_cast<double>(v.color.r), static_cast<double>(v.color.g),
                                       static_cast<double>(v.color.b), static_cast<double>(v.color.a)};
        })
        .Params("index");
    return cls;
}

std::vector<double> RectTable(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

void RegisterUiVisualBindings() {
    // Read-only; the content bindings may bind these again with more members.
    Class<Sprite>("Sprite")
        .Base<engine::Object>()
        .Property("texture", [](const Sprite& s) { return s.texture(); })
        .Property("pixelsPerUnit", [](const Sprite& s) { return s.pixelsPerUnit(); })
        .Property("rect", [](const Sprite& s) { return RectTable(s.rect()); })
        .Property("pivot", [](const Sprite& s) { return s.pivot(); });
    Class<SpriteAtlas>("SpriteAtlas")
        .Base<engine::Object>()
        .Property("tag", [](const SpriteAtlas& a) { return a.tag(); })
        .Property("spriteCount", [](const SpriteAtlas& a) { return static_cast<double>(a.spriteCount()); })
        .Method("GetSprite", [](const SpriteAtlas& a, const std::string& name) { return a.GetSprite(name); })
        .Params("name");
    struct AtlasRegistryStatics {};
    Class<AtlasRegistryStatics>("SpriteAtlasRegistry")
        .Static("Find", [](const std::string& tag) { return SpriteAtlasRegistry::Find(tag); })
        .Params("tag")
        .Static("Register", [](std::shared_ptr<SpriteAtlas> atlas) { SpriteAtlasRegistry::Register(atlas); })
        .Params("atlas")
        .Static("Unregister", [](const std::string& tag) { SpriteAtlasRegistry::Unregister(tag); })
        .Params("tag")
        // callback(sprite or nil); returns false when nobody answers atlas requests.
        .Static("GetSprite", [](const std::string& tag, const std::string& name,
                                std::function<void(std::shared_ptr<Sprite>)> callback) {
            return SpriteAtlasRegistry::GetSprite(tag, name, std::move(callback));
        })
        .Params("tag, name, callback");

    auto image = Class<Image>("Image");
    image.Base<Graphic>()
        .Property("sprite", [](const Image& i) { return i.sprite(); },
                  [](Image& i, std::shared_ptr<Sprite> s) { i.SetSprite(std::move(s)); })
        .Property("preserveAspect", [](const Image& i) { return i.preserveAspect(); },
                  [](Image& i, bool on) { i.SetPreserveAspect(on); })
        .Property("awaitingSprite", [](const Image& i) { return i.awaitingSprite(); })
        .Property("preferredWidth", [](const Image& i) { return i.preferredWidth(); })
        .Property("preferredHeight", [](const Image& i) { return i.preferredHeight(); })
        .Method("SetNativeSize", [](Image& i) { i.SetNativeSize(); })
        .Method("SetSpriteFromAtlas", [](Image& i, const std::string& tag, const std::string& name) {
            return i.SetSpriteFromAtlas(tag, name);
        })
        .Params("tag, name");
    MeshAccess(image);

    auto raw = Class<RawImage>("RawImage");
    raw.Base<Graphic>()
        .Property("texture", [](const RawImage& r) { return r.texture(); },
                  [](RawImage& r, std::shared_ptr<Texture> t) { r.SetTexture(std::move(t)); })
        .Property("uvRect", [](const RawImage& r) { return r.uvRect(); }, [](RawImage& r, const Rect& uv) { r.SetUVRect(uv); })
        .Method("SetNativeSize", [](RawImage& r) { r.SetNativeSize(); });
    MeshAccess(raw);

    auto anchors = Enum<TextAnchor>("TextAnchor");
    for (int i = 0; i <= 8; ++i) {
        const auto a = static_cast<TextAnchor>(i);
        anchors.Value(std::string(TextAnchorName(a)), a);
    }
    auto text = Class<Text>("Text");
    text.Base<Graphic>()
        .Property("text", [](const Text& t) { return t.text; }, [](Text& t, const std::string& s) { t.SetText(s); })
        .Property("fontSize", [](const Text& t) { return t.fontSize; }, [](Text& t, int s) { t.SetFontSize(s); })
        .Property("font", [](const Text& t) { return t.font(); }, [](Text& t, const std::string& f) { t.SetFont(f); })
        // CS.TextAnchor.UpperLeft (0) ... CS.TextAnchor.LowerRight (8)
        .Property("alignment", [](const Text& t) { return static_cast<int>(t.alignment()); },
                  [](Text& t, int a) {
                      if (a < 0 || a > 8) throw std::invalid_argument("alignment is 0..8 (CS.TextAnchor)");
                      t.SetAlignment(static_cast<TextAnchor>(a));
                  })
        .Property("richText", [](const Text& t) { return t.richText(); }, [](Text& t, bool on) { t.SetRichText(on); })
        .Property("preferredWidth", [](const Text& t) { return t.preferredWidth(); })
        .Property("preferredHeight", [](const Text& t) { return t.preferredHeight(); });
    MeshAccess(text);

    RegisterInputFieldBindings();

    Class<RectMask>("RectMask")
        .Base<Component>()
        .Property("clipRect", [](const RectMask& m) { return m.clipRect(); })
        .Method("IsRaycastLocationValid", [](const RectMask& m, const Vector2& p) { return m.IsRaycastLocationValid(p); })
        .Params("p")
        // nil when no live mask is above the graphic.
        .Static("ClipRectFor", [](const Graphic& g) { return RectMask::ClipRectFor(g); })
        .Params("g");
}

}  // namespace ardel::lua
