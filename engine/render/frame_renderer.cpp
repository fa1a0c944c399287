#include "engine/render/frame_renderer.h"

#include "engine/ui/rect_mask.h"

#include <cmath>

#include "engine/scene/engine.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

namespace ardel::engine::render {

FrameRenderer::FrameRenderer(Engine& engine) : m_engine(engine) {
    // Rect masks cut what is drawn below them, as they cut hit tests.
    m_options.clipFor = [](const Graphic& graphic) { return RectMask::ClipRectFor(graphic); };
}

FrameRenderer& FrameRenderer::Of(Engine& engine) { return engine.Service<FrameRenderer>(); }

PixelRect FrameRenderer::ToPixels(const Rect& world, int height) {
    // Column i's centre is i + 0.5; row j's centre is at world y height - j - 0.5.
    auto first = [](double edge) { return static_cast<int>(std::clamp(std::ceil(edge - 0.5), -1e9, 1e9)); };
    const double top = height - static_cast<double>(world.yMax());
    const double bottom = height - static_cast<double>(world.y);
    return {first(world.x), first(top), first(world.xMax()), first(bottom)};
}

const Image& FrameRenderer::Render() {
    const int w = std::max(0, m_engine.screenWidth()), h = std::max(0, m_engine.screenHeight());
    if (m_image.width() != w || m_image.height() != h) {
        m_image.Reset(w, h, m_options.clearColor);
    } else {
        m_image.Fill(m_options.clearColor);
    }
    m_lastDraws = 0;
    Rasterizer raster(m_image);
    for (Canvas* canvas : UiSystem::Of(m_engine).canvases()) {
        if (!canvas->isRootCanvas()) continue;
        for (Graphic* graphic : canvas->graphics()) {
            graphic->PrepareForDraw();
            Draw(*graphic, raster, m_image.height());
        }
    }
    for (const auto& overlay : m_options.overlays) {
        raster.SetClip(std::nullopt);
        raster.SetSampler(Sampler{});
        raster.SetTint({255, 255, 255, 255});
        overlay(raster, m_image.height());
    }
    return m_image;
}

void FrameRenderer::DrawOver(Graphic& graphic, Image& target) {
    Rasterizer raster(target);
    graphic.PrepareForDraw();
    Draw(graphic, raster, target.height());
}

void FrameRenderer::Draw(const Graphic& graphic, Rasterizer& raster, int imageHeight) {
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

    const float height = static_cast<float>(imageHeight);
    m_raster.resize(m_shaded.size());
    for (std::size_t i = 0; i < m_shaded.size(); ++i) {
        const ShadedVertex& s = m_shaded[i];
        m_raster[i] = {s.position.x, height - s.position.y, s.uv.x, s.uv.y, s.color};
    }

    std::optional<PixelRect> clip;
    if (m_options.clipFor) {
        if (auto world = m_options.clipFor(graphic)) clip = ToPixels(*world, imageHeight);
    }
    raster.SetClip(clip);
    auto texture = graphic.mainTexture();
    raster.SetSampler(Sampler::Of(dynamic_cast<const Texture2D*>(texture.get())));
    raster.SetTint(fragment.tint);
    raster.DrawTriangles(m_raster, mesh.indices);
    ++m_lastDraws;
}

}  // namespace ardel::engine::render
