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

// Adds Rebuild, vertexCount, mainTexture and GetVertex to a widget's binding. It is a template
// because these go through T's own mesh(), mainTexture() and Rebuild(), so a type needs all three
// to be passed here. Image, RawImage and Text use it. The class object is taken by non-const
// reference, which is why the callers keep theirs in a named variable instead of one long
// temporary chain.
template <class T>
Class<T>& MeshAccess(Class<T>& cls) {
    // The template keyword is required: cls depends on T, and without it the compiler would read
    // the < after Method as a comparison.
    cls.template Method<&T::Rebuild>("Rebuild")
        .Property("vertexCount", [](const T& g) { return static_cast<double>(g.mesh().vertices.size()); })
        .Property("mainTexture", &T::mainTexture)
        // 0-based: {x, y, u, v, r, g, b, a} with colour channels 0..255.
        .Method("GetVertex", [](const T& g, int index) {
            // A reference, so no vertices are copied for the check; it is only used within this
            // call.
            const auto& verts = g.mesh().vertices;
            // The sign is tested first, so the cast to size_t only sees non-negative values. With
            // 4 vertices, indices 0 to 3 pass, while -1 and 4 throw. An empty mesh rejects every
            // index.
            if (index < 0 || static_cast<std::size_t>(index) >= verts.size()) {
                // Reports both the index and the current vertex count, which helps when a script
                // loops from 1 to vertexCount in the usual Lua way and runs one past the end.
                throw std::out_of_range("vertex index " + std::to_string(index) + " is outside the mesh (" +
                                        std::to_string(verts.size()) + " vertices)");
            }
            // The cast keeps the subscript unsigned; the check above has already ruled out
            // negative and too large values.
            const UIVertex& v = verts[static_cast<std::size_t>(index)];
            // Copies the vertex into eight doubles, so the script's table stays valid and
            // unchanged when the mesh is rebuilt later. Scripts rely on the positions in the list:
            // adding a value is only compatible at the end.
            return std::vector<double>{v.position.x, v.position.y, v.uv0.x, v.uv0.y,
                                       static_cast<double>(v.color.r), static_cast<double>(v.color.g),
                                       static_cast<double>(v.color.b), static_cast<double>(v.color.a)};
        })
        .Params("index");
    // Returns the same object so that a caller could go on chaining.
    return cls;
}

// Flattens a Rect to four numbers in the order x, y, width, height. The last two are sizes and not
// the far corner: a 32 by 16 sprite at (64, 0) gives {64, 0, 32, 16}. Used for Sprite.rect, which
// therefore reads as a plain list and not as a CS.Rect.
std::vector<double> RectTable(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

// Binds sprites and atlases first, then the registry, then the graphics that use them. Graphic and
// Component are named as bases but not bound here, which is why the header puts this call after
// the UI core.
void RegisterUiVisualBindings() {
    // Read-only; the content bindings may bind these again with more members.
    Class<Sprite>("Sprite")
        .Base<engine::Object>()
        .Property("texture", &Sprite::texture)
        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit)
        .Property("rect", [](const Sprite& s) { return RectTable(s.rect()); })
        .Property("pivot", &Sprite::pivot);
    // GetSprite is wrapped in a lambda that fixes its argument to a string and hands back whatever
    // the atlas returns. spriteCount is cast to double, as the vertex count is.
    Class<SpriteAtlas>("SpriteAtlas")
        .Base<engine::Object>()
        .Property("tag", &SpriteAtlas::tag)
        .Property("spriteCount", [](const SpriteAtlas& a) { return static_cast<double>(a.spriteCount()); })
        .Method("GetSprite", [](const SpriteAtlas& a, const std::string& name) { return a.GetSprite(name); })
        .Params("name");
    // An empty tag type: the registry's functions are called as statics of SpriteAtlasRegistry, so
    // Class only needs some distinct type to hang them on, and no object of it is made.
    struct AtlasRegistryStatics {};
    // The script-side name is that of the engine class, not of the tag struct. Find and Unregister
    // work by tag, while Register takes the atlas itself.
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
            // The callback is moved in because this lambda has no further use for it. The returned
            // flag is passed on unchanged, so a script can tell whether its request was taken up.
            return SpriteAtlasRegistry::GetSprite(tag, name, std::move(callback));
        })
        .Params("tag, name, callback");

    // Kept in a variable so that MeshAccess can add to the same class object after the chain.
    // sprite and SetSpriteFromAtlas are two ways to fill an Image: one hands over a sprite, the
    // other names it by tag and name. awaitingSprite has no setter.
    auto image = Class<Image>("Image");
    image.Base<Graphic>()
        .Property("sprite", &Image::sprite,
                  [](Image& i, std::shared_ptr<Sprite> s) { i.SetSprite(std::move(s)); })
        .Property("preserveAspect", &Image::preserveAspect, &Image::SetPreserveAspect)
        .Property("awaitingSprite", &Image::awaitingSprite)
        .Property("preferredWidth", &Image::preferredWidth)
        .Property("preferredHeight", &Image::preferredHeight)
        .Method<&Image::SetNativeSize>("SetNativeSize")
        .Method<&Image::SetSpriteFromAtlas>("SetSpriteFromAtlas")
        .Params("tag, name");
    // Gives Image the geometry members.
    MeshAccess(image);

    // Differs from Image in its source: a whole Texture with a uvRect that can be written, instead
    // of a Sprite. It offers no preferred sizes.
    auto raw = Class<RawImage>("RawImage");
    raw.Base<Graphic>()
        .Property("texture", &RawImage::texture,
                  [](RawImage& r, std::shared_ptr<Texture> t) { r.SetTexture(std::move(t)); })
        .Property("uvRect", &RawImage::uvRect, &RawImage::SetUVRect)
        .Method<&RawImage::SetNativeSize>("SetNativeSize");
    MeshAccess(raw);

    // The value names come from TextAnchorName, so the script enum cannot drift from the engine's
    // spelling.
    auto anchors = Enum<TextAnchor>("TextAnchor");
    // The bound is inclusive: nine anchors, 0 to 8. It must agree with the range check in Text's
    // alignment setter below, or scripts would see names they cannot assign, or the reverse.
    for (int i = 0; i <= 8; ++i) {
        const auto a = static_cast<TextAnchor>(i);
        // The explicit std::string makes an owned copy of the name to pass on.
        anchors.Value(std::string(TextAnchorName(a)), a);
    }
    // text and fontSize are read straight from public fields but written through SetText and
    // SetFontSize. Binding them as plain fields would let a script change the value without the
    // setter running.
    auto text = Class<Text>("Text");
    text.Base<Graphic>()
        .Property("text", [](const Text& t) { return t.text; }, &Text::SetText)
        .Property("fontSize", [](const Text& t) { return t.fontSize; }, &Text::SetFontSize)
        .Property("font", &Text::font, &Text::SetFont)
        // CS.TextAnchor.UpperLeft (0) ... CS.TextAnchor.LowerRight (8)
        .Property("alignment", [](const Text& t) { return static_cast<int>(t.alignment()); },
                  [](Text& t, int a) {
                      // Checks before the cast, because any int that fits can be cast to an enum
                      // without complaint. 8 (LowerRight) passes, 9 and -1 throw.
                      if (a < 0 || a > 8) throw std::invalid_argument("alignment is 0..8 (CS.TextAnchor)");
                      t.SetAlignment(static_cast<TextAnchor>(a));
                  })
        .Property("richText", &Text::richText, &Text::SetRichText)
        .Property("preferredWidth", &Text::preferredWidth)
        .Property("preferredHeight", &Text::preferredHeight);
    MeshAccess(text);

    // CS.InputField has its own binding function; it is called here, once the graphics above, Text
    // included, are bound.
    RegisterInputFieldBindings();

    // Offers clipRect for reading only. ClipRectFor is a static that starts from a graphic, so a
    // script need not find the mask first.
    Class<RectMask>("RectMask")
        .Base<Component>()
        .Property("clipRect", &RectMask::clipRect)
        .Method<&RectMask::IsRaycastLocationValid>("IsRaycastLocationValid")
        .Params("p")
        // nil when no live mask is above the graphic.
        .Static("ClipRectFor", [](const Graphic& g) { return RectMask::ClipRectFor(g); })
        .Params("g");
}

}  // namespace ardel::lua
