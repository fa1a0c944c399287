/*
 * Gathers the root canvases' graphics into a draw list and keeps a software-drawn image in step
 * with it. Collect prepares each graphic and passes it to Add, which appends its vertices and
 * triangles, reusing a per-graphic memo while mesh, transform and image height stand. Render then
 * draws just the pixels where the new list differs from the one the image shows, and swaps the
 * two. m_frame, raised by Collect and DrawOver, dates the clip cache, so clips found in an earlier
 * frame are not used again.
 */
#include "engine/render/frame_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/software/rasterizer.h"
#include "engine/scene/engine.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/ui_system.h"

namespace ardel::engine::render {

FrameRenderer::FrameRenderer(Engine& engine) : m_engine(engine) {}

FrameRenderer& FrameRenderer::Of(Engine& engine) { return engine.Service<FrameRenderer>(); }

PixelRect FrameRenderer::ToPixels(const Rect& world, int height) {
    // Column i's centre is i + 0.5; row j's centre is at world y height - j - 0.5.
    auto first = [](double edge) { return static_cast<int>(std::clamp(std::ceil(edge - 0.5), -1e9, 1e9)); };
    // With height 100, a rectangle from y 10 to 20 gives top 80 and bottom 90, so rows 80 to 89.
    // Because both edges round by the same rule, rectangles sharing an edge neither overlap nor
    // leave a gap. The clamp comes before the cast, since converting an out-of-range double to int
    // is undefined.
    const double top = height - static_cast<double>(world.yMax());
    const double bottom = height - static_cast<double>(world.y);
    return {first(world.x), first(top), first(world.xMax()), first(bottom)};
}

const DrawList& FrameRenderer::Collect() {
    const int w = std::max(0, m_engine.screenWidth()), h = std::max(0, m_engine.screenHeight());
    m_current.Reset(w, h, m_options.clearColor);
    m_lastDraws = 0;
    ++m_frame;
    if (m_memoShaders != m_shaders) {
        m_memos.clear();
        m_memoShaders = m_shaders;
    }
    // Counts on across canvases, so a graphic's memo slot is its place in the whole frame's
    // drawing order.
    std::size_t seen = 0;
    for (Canvas* canvas : UiSystem::Of(m_engine).canvases()) {
        if (!canvas->isRootCanvas()) continue;
        for (Graphic* graphic : canvas->graphics()) {
            graphic->PrepareForDraw();
            Add(*graphic, m_current, &MemoAt(seen++, *graphic));
        }
    }
    // What is left past them belongs to graphics not drawn this time.
    if (m_memos.size() > seen) m_memos.resize(seen);
    // The map's indices hold for this frame alone, and MemoAt takes an empty map as the sign to
    // build a new one.
    m_memoSlots.clear();
    for (const auto& overlay : m_options.overlays) overlay(m_current);
    return m_current;
}

const Image& FrameRenderer::Render() {
    Collect();
    m_software.SetThreads(m_options.threads);
    const PixelRect screen = m_current.screen();
    PixelRect redraw = screen;
    // A new size makes the old pixels useless: the image is reset and redraw stays the whole
    // screen. It also stays whole when m_valid is false, as before the first frame or after
    // Invalidate.
    if (m_image.width() != screen.x1 || m_image.height() != screen.y1) {
        m_image.Reset(screen.x1, screen.y1, m_options.clearColor);
    } else if (m_valid) {
        // Past half the screen a partial redraw saves little.
        redraw = DamageBetween(m_drawn, m_current);
        if (redraw.area() * 2 > screen.area()) redraw = screen;
    }
    if (!redraw.empty()) m_software.Draw(m_current, m_image, redraw);
    m_lastRedrawn = redraw;
    m_valid = true;
    // The list just drawn becomes the baseline for the next DamageBetween, and the older one's
    // storage goes to the next Collect. Collect alone leaves m_drawn untouched, so calling it
    // between two Renders does not upset the comparison.
    std::swap(m_current, m_drawn);
    return m_image;
}

void FrameRenderer::DrawOver(Graphic& graphic, Image& target) {
    ++m_frame;
    graphic.PrepareForDraw();
    DrawList list;
    list.Reset(target.width(), target.height(), {0, 0, 0, 0});
    // No memo here: the slots follow Collect's drawing order, and a single graphic drawn apart has
    // no place in it.
    Add(graphic, list, nullptr);
    Rasterizer raster(target);
    for (const DrawBatch& batch : list.batches()) {
        raster.SetClip(batch.state.clip);
        raster.SetSampler(Sampler::Of(batch.state.texture));
        raster.SetTint(batch.state.tint);
        raster.DrawIndexed(list.vertices(), std::span(list.indices()).subspan(batch.firstIndex, batch.indexCount));
    }
}

// Keeps m_memos in this frame's drawing order by swapping. With slots A, B, C and a frame drawing
// B, A, C, slot 0 finds B at 1 and swaps, after which A and C match directly. The reference
// returned lasts only until the next call, which may grow the vector.
FrameRenderer::Memo& FrameRenderer::MemoAt(std::size_t slot, const Graphic& graphic) {
    const std::int64_t id = graphic.instance_id();
    auto mine = [&](const Memo& m) { return m.graphic == &graphic && m.graphicId == id; };
    if (slot < m_memos.size() && mine(m_memos[slot])) return m_memos[slot];
    // The order changed: find the graphic's memo further on, or start one.
    if (m_memoSlots.empty()) {
        for (std::size_t i = slot; i < m_memos.size(); ++i) m_memoSlots.emplace(m_memos[i].graphic, i);
    }
    if (slot >= m_memos.size()) m_memos.resize(slot + 1);
    auto it = m_memoSlots.find(&graphic);
    // Slots before this one are already claimed in this frame, so only an entry further on may be
    // taken.
    if (it != m_memoSlots.end() && it->second > slot && mine(m_memos[it->second])) {
        const std::size_t from = it->second;
        std::swap(m_memos[slot], m_memos[from]);
        m_memoSlots[m_memos[from].graphic] = from;
    } else {
        // The memo in this slot may still serve a graphic drawn later.
        if (m_memos[slot].graphic) {
            Memo later = std::move(m_memos[slot]);
            // The size before the push is the index where the moved memo will land. If N is new in
            // front of A and B, A goes to slot 2 and the next call swaps it back into slot 1.
            m_memoSlots[later.graphic] = m_memos.size();
            m_memos.push_back(std::move(later));
        }
        // A blank memo has shaded false, which makes Add work the mesh out anew.
        m_memos[slot] = Memo{};
        m_memos[slot].graphic = &graphic;
        m_memos[slot].graphicId = id;
    }
    return m_memos[slot];
}

// Looks in the small address-indexed table, then in the full list, and casts only for a type met
// for the first time. A table slot may be overwritten by another type at no loss, since m_roles
// keeps every answer.
FrameRenderer::ClipRole FrameRenderer::RoleOf(const Component& component) {
    const std::type_info* type = &typeid(component);
    auto& slot = m_roleSlots[(reinterpret_cast<std::uintptr_t>(type) >> 4) % kRoleSlots];
    if (slot.first == type) return slot.second;
    for (const auto& entry : m_roles) {
        if (entry.first == type) return (slot = entry).second;
    }
    const ClipRole role = dynamic_cast<const RectMask*>(&component) ? ClipRole::Mask
                          : dynamic_cast<const Canvas*>(&component) ? ClipRole::Canvas
                                                                    : ClipRole::Other;
    m_roles.emplace_back(type, role);
    slot = m_roles.back();
    return role;
}

// The intersection of the live rect masks on this object and above it, up
// to the root canvas (masks above it are not part of this UI); nullopt for
// none.
std::optional<Rect> FrameRenderer::ClipOf(const SceneObject* at) {
    if (!at) return std::nullopt;
    const std::size_t slot =
        static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(at) * 0x9E3779B97F4A7C15ull) >> 32) % kClipSlots;
    // An entry counts only for the same object in the same frame; on a collision the later object
    // simply overwrites it. A stored nullopt is an answer too, meaning no mask.
    if (m_clips[slot].object == at && m_clips[slot].frame == m_frame) return m_clips[slot].clip;
    std::optional<Rect> clip;
    bool root = false;
    at->ForEachComponent([&](const Component& c) {
        switch (RoleOf(c)) {
        case ClipRole::Mask: {
            const auto& mask = static_cast<const RectMask&>(c);
            if (mask.isActiveAndEnabled()) clip = clip ? IntersectRects(*clip, mask.clipRect()) : mask.clipRect();
            break;
        }
        case ClipRole::Canvas:
            if (!root) {
                const auto& cv = static_cast<const Canvas&>(c);
                // A disabled canvas does not end the walk. Masks on the root canvas's own object
                // still count, whichever component comes first, because only the parents are
                // skipped.
                root = cv.isActiveAndEnabled() && cv.isRootCanvas();
            }
            break;
        case ClipRole::Other:
            break;
        }
    });
    if (!root) {
        // The recursion stores each ancestor's clip on the way, so a sibling drawn later in the
        // frame usually stops at the shared parent.
        if (auto above = ClipOf(at->parent())) clip = clip ? IntersectRects(*clip, *above) : *above;
    }
    m_clips[slot] = {at, m_frame, clip};
    return clip;
}

void FrameRenderer::Add(const Graphic& graphic, DrawList& list, Memo* memo) {
    const UIMesh& mesh = graphic.mesh();
    // Fewer than three indices make no triangle; such a graphic adds nothing and is not counted as
    // a draw.
    if (mesh.vertices.empty() || mesh.indices.size() < 3) return;
    const Material* material = graphic.material().get();
    const Shader& shader = m_shaders->Find(material ? std::string_view(material->shader()) : kDefaultShader);
    const Transform& transform = graphic.transform();

    // Without a vertex stage the pixels' positions follow from the mesh, the
    // world matrix and the image height alone.
    const bool kept = memo && memo->shaded && !shader.vertex && memo->meshRebuilds == graphic.meshRebuilds() &&
                      memo->worldVersion == transform.worldVersion() && memo->height == list.height();
    const std::vector<RasterVertex>* raster = &m_raster;
    PixelRect box;
    if (kept) {
        raster = &memo->raster;
        box = memo->box;
    } else {
        const Matrix4x4& toWorld = transform.localToWorldMatrix();
        m_shaded.resize(mesh.vertices.size());
        for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
            const UIVertex& v = mesh.vertices[i];
            m_shaded[i] = {toWorld.MultiplyPoint(v.position), v.color, v.uv0};
        }
        // The stage sees world-space positions, y up; the flip to image rows comes after it.
        if (shader.vertex) shader.vertex(material, m_shaded);
        const float height = static_cast<float>(list.height());
        m_raster.resize(m_shaded.size());
        for (std::size_t i = 0; i < m_shaded.size(); ++i) {
            const ShadedVertex& s = m_shaded[i];
            m_raster[i] = {s.position.x, height - s.position.y, s.uv.x, s.uv.y, s.color};
        }
        box = MeshBox(m_raster, mesh.indices);
        if (memo) {
            // A vertex stage may depend on more than the memo records, so its output is never kept
            // and is computed each frame.
            memo->shaded = !shader.vertex;
            if (memo->shaded) {
                memo->meshRebuilds = graphic.meshRebuilds();
                memo->worldVersion = transform.worldVersion();
                memo->height = list.height();
                memo->raster = m_raster;
                memo->box = box;
            }
        }
    }
    // Evaluated even for a kept mesh, so a changed tint shows without shading the vertices again.
    const FragmentState fragment = shader.fragment ? shader.fragment(material) : FragmentState{};

    DrawState state;
    // Rect masks cut what is drawn below them, as they cut hit tests.
    const auto world = m_options.clipFor ? m_options.clipFor(graphic) : ClipOf(graphic.sceneObject());
    // The clip stays out of the memo, whose box is unclipped, so a moving mask does not invalidate
    // kept vertices.
    if (world) state.clip = ToPixels(*world, list.height());
    const auto texture = graphic.mainTexture();
    const Texture2D* texture2d = nullptr;
    if (texture) {
        // The texture in hand is the one of last time when address and id
        // both match (ids are never reused).
        if (memo && memo->texture == texture.get() && memo->textureId == texture->instance_id()) {
            texture2d = memo->texture2d;
        } else {
            texture2d = dynamic_cast<const Texture2D*>(texture.get());
            if (memo) {
                memo->texture = texture.get();
                memo->textureId = texture->instance_id();
                memo->texture2d = texture2d;
            }
        }
    }
    state.texture = TextureRef::Of(texture2d);
    state.tint = fragment.tint;
    // The mesh's indices stay relative to its own first vertex: with base 100, index 2 means the
    // list's vertex 102.
    const std::uint32_t base = list.AddVertices(*raster);
    list.AddTriangles(state, mesh.indices, base, static_cast<std::uint32_t>(raster->size()), box);
    ++m_lastDraws;
}

}  // namespace ardel::engine::render
