// CS.ScreenCapture.Capture(path) draws the screen as it stands (the UI of
// the last rebuild, at the transforms of now) and writes it as a PNG file;
// a file that cannot be written is a Lua error. CS.ScreenCapture.clearColor
// is the colour under everything.
#include <stdexcept>
#include <string>

#include "bridge/binding.h"
#include "bridge/render_lua.h"
#include "engine/render/frame_renderer.h"
#include "engine/scene/engine.h"

namespace ardel::lua {

namespace {
struct ScreenCaptureStatics {};

engine::render::FrameRenderer& Renderer() { return engine::render::FrameRenderer::Of(engine::Engine::Current()); }
}  // namespace

void RegisterRenderBindings() {
    Class<ScreenCaptureStatics>("ScreenCapture")
        .Static("Capture",
                [](const std::string& path) {
                    std::string why;
                    if (!Renderer().Render().WritePNG(path, &why)) throw std::runtime_error("ScreenCapture.Capture: " + why);
                })
        .StaticProperty(
            "clearColor",
            [] {
                const auto& c = Renderer().options().clearColor;
                return engine::ToColor(engine::Color32{c[0], c[1], c[2], c[3]});
            },
            [](const engine::Color& color) {
                const engine::Color32 c = engine::ToColor32(color);
                Renderer().options().clearColor = {c.r, c.g, c.b, c.a};
            });
    Enum<engine::FilterMode>("FilterMode")
        .Value("Point", engine::FilterMode::Point)
        .Value("Bilinear", engine::FilterMode::Bilinear);
    Enum<engine::TextureWrapMode>("TextureWrapMode")
        .Value("Repeat", engine::TextureWrapMode::Repeat)
        .Value("Clamp", engine::TextureWrapMode::Clamp);
}

}  // namespace ardel::lua
