#pragma once
// The front of rendering: collects one engine's frame into a DrawList (the
// clear colour, then every root canvas in
// drawing order, each of its graphics in drawing order. A graphic is its
// mesh (local space) through its object's world matrix, then its material's
// shader, with its main texture (none: white) and its material (none: the
// "UI/Default" shader). World units are screen pixels with the origin at the
// bottom-left; the image's row 0 is the top of the screen, so a world point
// (x, y) lands at column x, row height - y.
#include <cstdint>
#include <functional>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/base/math.h"
#include "engine/render/draw_list.h"
#include "engine/render/image.h"
#include "engine/render/shader.h"
#include "engine/render/software/software_renderer.h"

namespace ardel::engine {
class Component;
class Engine;
class Graphic;
class Material;
class SceneObject;
class Texture;
class Texture2D;
}  // namespace ardel::engine

namespace ardel::engine::render {

struct FrameRendererOptions {
    Rgba8 clearColor{0, 0, 0, 255};
    // The world-space rectangle a graphic is clipped to, or nullopt for
    // none; when empty (the default), the intersection of the rect masks
    // above it.
    std::function<std::optional<Rect>(const Graphic&)> clipFor;
    // Add their draws after the canvases', in order (positions are image
    // pixels, y down). The immediate-mode GUI draws itself here.
    std::vector<std::function<void(DrawList&)>> overlays;
    // Threads the software backend draws a frame on (0: one per core).
    int threads = 0;
};

class FrameRenderer {
public:
    explicit FrameRenderer(Engine& engine);
    // Each engine's renderer: what snapshots and scripts capture.
    static FrameRenderer& Of(Engine& engine);

    FrameRendererOptions& options() { return m_options; }
    void SetShaders(ShaderRegistry& shaders) { m_shaders = &shaders; }

    // Collects the UI as it stands (the meshes of the last UI rebuild, the
    // transforms of now) into the frame's draw list, for any backend.
    const DrawList& Collect();
    // Collects and draws the frame into an image of the engine's screen
    // size with the software backend.
    const Image& Render();
    // The next Render draws every pixel (benchmarks of whole frames).
    void Invalidate() { m_valid = false; }
    // What the last Render drew again: the whole screen, a damaged
    // rectangle, or nothing when the frame had not changed.
    PixelRect lastRedrawn() const { return m_lastRedrawn; }
    // Draws one graphic over an image as Render would, without clearing it
    // (the benchmark of drawn text measures this).
    void DrawOver(Graphic& graphic, Image& target);
    // The last image Render drew (empty before the first).
    const Image& image() const { return m_image; }
    // Graphics drawn by the last Render.
    std::size_t lastDrawCount() const { return m_lastDraws; }

    // A world-space rectangle as the pixels whose centres lie inside it, in
    // an image `height` rows tall.
    static PixelRect ToPixels(const Rect& world, int height);

private:
    // What Add made of a graphic the last time, kept while nothing it was
    // made from changed: a frame of still graphics costs a copy each.
    struct Memo {
        const Graphic* graphic = nullptr;
        std::int64_t graphicId = 0;  // the address may be reused by another graphic
        std::uint64_t meshRebuilds = 0, worldVersion = 0;
        int height = -1;
        const Material* material = nullptr;
        std::int64_t materialId = 0;
        bool shaded = false;  // raster holds this mesh through a shader without a vertex stage
        std::vector<RasterVertex> raster;
        PixelRect box;  // MeshBox of raster, unclipped
        const Texture* texture = nullptr;
        std::int64_t textureId = 0;
        const Texture2D* texture2d = nullptr;
    };
    enum class ClipRole : unsigned char { Other, Mask, Canvas };

    void Add(const Graphic& graphic, DrawList& list, Memo* memo);
    Memo& MemoAt(std::size_t slot, const Graphic& graphic);
    std::optional<Rect> ClipOf(const SceneObject* at);
    ClipRole RoleOf(const Component& component);

    Engine& m_engine;
    FrameRendererOptions m_options;
    ShaderRegistry* m_shaders = &ShaderRegistry::Default();
    software::SoftwareRenderer m_software;
    DrawList m_current, m_drawn;  // the frame being collected, the one the image shows
    Image m_image;
    bool m_valid = false;
    PixelRect m_lastRedrawn;
    // This frame's clip per object, in a table indexed by the object's
    // address: a slot another object took since is only walked again.
    struct ObjectClip {
        const SceneObject* object = nullptr;
        std::uint64_t frame = 0;  // holds this frame's clip only when it matches
        std::optional<Rect> clip;
    };
    static constexpr std::size_t kClipSlots = 1024;
    std::vector<ObjectClip> m_clips = std::vector<ObjectClip>(kClipSlots);
    // Each component type's role in clipping, asked of dynamic_cast once per
    // type: the cast compares type names per base class, too slow per frame.
    std::vector<std::pair<const std::type_info*, ClipRole>> m_roles;
    // The same answers by the type's address, looked at first.
    static constexpr std::size_t kRoleSlots = 64;
    std::pair<const std::type_info*, ClipRole> m_roleSlots[kRoleSlots] = {};
    // In the order the last frame drew them; a frame that draws the same
    // graphics in the same order finds each at its place without a lookup.
    std::vector<Memo> m_memos;
    std::unordered_map<const Graphic*, std::size_t> m_memoSlots;  // built only when the order changed
    std::uint64_t m_frame = 0;
    ShaderRegistry* m_memoShaders = nullptr;
    std::vector<ShadedVertex> m_shaded;
    std::vector<RasterVertex> m_raster;
    std::size_t m_lastDraws = 0;
};

}  // namespace ardel::engine::render
