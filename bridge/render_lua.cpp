// CS.ScreenCapture.Capture(path) draws the screen as it stands (the UI of
// the last rebuild, at the transforms of now) and writes it as a PNG file;
// a file that cannot be written is a Lua error. CS.ScreenCapture.clearColor
// is the colour under everything (also CS.Camera.main.backgroundColor);
// CS.Shader.Find(name) names a registered shader.
#include <optional>
#include <stdexcept>
#include <string>

#include "bridge/binding.h"
#include "bridge/render_lua.h"
#include "engine/render/frame_renderer.h"
#include "engine/scene/engine.h"

namespace ardel::lua {

namespace {
struct ScreenCaptureStatics {};
// A shader as scripts name it for a material.
struct ShaderRef {
    std::string name;
};
// The camera of a UI-only engine: the screen it fills and the colour under
// everything. One per engine, reached as CS.Camera.main.
struct CameraRef {};

engine::render::FrameRenderer& Renderer() { return engine::render::FrameRenderer::Of(engine::Engine::Current()); }
}  // namespace

void RegisterRenderBindings() {
    Class<ScreenCaptureStatics>("ScreenCapture")
        .Static("Capture",
                [](const std::string& path) {
                    std::string why;
                    if (!Renderer().Render().WritePNG(path, &why)) throw std::runtime_error("ScreenCapture.Capture: " + why);
                })
        .Params("path")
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
    Class<ShaderRef>("Shader")
        // nil for a name no shader is registered under ("UI/Default", "Svga/Layer" are built in).
        .Static("Find", [](const std::string& name) {
            return engine::render::ShaderRegistry::Default().Has(name) ? std::optional<ShaderRef>(ShaderRef{name})
                                                                      : std::nullopt;
        })
        .Params("name")
        .Property("name", [](const ShaderRef& s) { return s.name; });
    Class<CameraRef>("Camera")
        .StaticProperty("main", [] { return CameraRef{}; })
        .Property("pixelWidth", [](const CameraRef&) { return engine::Engine::Current().screenWidth(); })
        .Property("pixelHeight", [](const CameraRef&) { return engine::Engine::Current().screenHeight(); })
        .Property("orthographic", [](const CameraRef&) { return true; })
        .Property(
            "backgroundColor",
            [](const CameraRef&) {
                const auto& c = Renderer().options().clearColor;
                return engine::ToColor(engine::Color32{c[0], c[1], c[2], c[3]});
            },
            [](CameraRef&, const engine::Color& color) {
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
