#include "engine/render/frame_renderer.h"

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
    const double top = height - static_cast<double>(world.yMax());
    const double bottom = height - static_cast<double>(world.y);
    return {first(world.x), first(top), first(world.xMax()), first(bottom)};
}

const DrawList& FrameRenderer::Collect() {
    const int w = std::max(0, m_engine.screenWidth()), h = std::max(0, m_engine.screenHeight());
    m_current.Reset(w, h, m_options.clearColor);
    m_lastDraws = 0;
    m_clipCache.clear();
    for (Canvas* canvas : UiSystem::Of(m_engine).canvases()) {
        if (!canvas->isRootCanvas()) continue;
        for (Graphic* graphic : canvas->graphics()) {
            graphic->PrepareForDraw();
            Add(*graphic, m_current);
        }
    }
    for (const auto& overlay : m_options.overlays) overlay(m_current);
    return m_current;
}

const Image& FrameRenderer::Render() {
    Collect();
    m_software.SetThreads(m_options.threads);
    const PixelRect screen = m_current.screen();
    PixelRect redraw = screen;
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
    std::swap(m_current, m_drawn);
    return m_image;
}

void FrameRenderer::DrawOver(Graphic& graphic, Image& target) {
    m_clipCache.clear();
    graphic.PrepareForDraw();
    DrawList list;
    list.Reset(target.width(), target.height(), {0, 0, 0, 0});
    Add(graphic, list);
    Rasterizer raster(target);
    for (const DrawBatch& batch : list.batches()) {
        raster.SetClip(batch.state.clip);
        raster.SetSampler(Sampler::Of(batch.state.texture));
        raster.SetTint(batch.state.tint);
        raster.DrawIndexed(list.vertices(), std::span(list.indices()).subspan(batch.firstIndex, batch.indexCount));
    }
}

void FrameRenderer::Add(const Graphic& graphic, DrawList& list) {
    const UIMesh& mesh = graphic.mesh();
    if (mesh.vertices.empty() || mesh.indices.size() < 3) return;
    const Material* material = graphic.material().get();
    const Shader& shader = m_shaders->Find(material ? std::string_view(material->shader()) : kDefaultShader);

    const Matrix4x4& toWorld = graphic.transform().localToWorldMatrix();
    m_shaded.resize(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const UIVertex& v = mesh.vertices[i];
        m_shaded[i] = {toWorld.MultiplyPoint(v.position), v.color, v.uv0};
    }
    if (shader.vertex) shader.vertex(material, m_shaded);
    const FragmentState fragment = shader.fragment ? shader.fragment(material) : FragmentState{};

    const float height = static_cast<float>(list.height());
    m_raster.resize(m_shaded.size());
    for (std::size_t i = 0; i < m_shaded.size(); ++i) {
        const ShadedVertex& s = m_shaded[i];
        m_raster[i] = {s.position.x, height - s.position.y, s.uv.x, s.uv.y, s.color};
    }

    DrawState state;
    // Rect masks cut what is drawn below them, as they cut hit tests.
    const auto world = m_options.clipFor ? m_options.clipFor(graphic) : RectMask::ClipRectFor(graphic, m_clipCache);
    if (world) state.clip = ToPixels(*world, list.height());
    auto texture = graphic.mainTexture();
    state.texture = TextureRef::Of(dynamic_cast<const Texture2D*>(texture.get()));
    state.tint = fragment.tint;
    const std::uint32_t base = list.AddVertices(m_raster);
    list.AddTriangles(state, mesh.indices, base, static_cast<std::uint32_t>(m_raster.size()));
    ++m_lastDraws;
}

}  // namespace ardel::engine::render
