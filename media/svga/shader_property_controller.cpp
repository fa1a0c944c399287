#include "media/svga/shader_property_controller.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"

namespace ardel::svga {

using engine::Matrix4x4;

void ShaderPropertyController::DrawFrame(int currentFrame) {
    if (currentFrame < 0 || static_cast<std::size_t>(currentFrame) >= frameEntities.size()) {
        throw std::out_of_range("layer '" + sceneObject()->name() + "' has no frame " + std::to_string(currentFrame) +
                                " (it has " + std::to_string(frameEntities.size()) + ")");
    }
    const Svga::FrameEntity& frame = frameEntities[static_cast<std::size_t>(currentFrame)];
    _alpha = frame.alpha();
    if (frame.has_transform()) {
        const Svga::Transform& t = frame.transform();
        _matrix32 = {t.a(), t.b(), t.c(), t.d(), t.tx(), t.ty()};
    } else {
        _matrix32 = {1, 0, 0, 1, 0, 0};
    }
    UpdateMatrix32();
}

Matrix4x4 ShaderPropertyController::LayerMatrix(const std::array<float, 6>& m, float px, float py, float scale) {
    // Multiplied out: with the zero third diagonal the product keeps A's 2x2
    // part (a uniform scale commutes with it) and moves the translation by
    // (I - A) applied to p, plus the frame's own translation and -2ty taken
    // from movie pixels into world units.
    const float a = m[0], b = m[1], c = m[2], d = m[3], tx = scale * m[4], ty = scale * m[5];
    const float ux = px, uy = py;
    Matrix4x4 out = Matrix4x4::identity();
    out.at(0, 0) = a;
    out.at(0, 1) = b;
    out.at(0, 3) = tx - a * ux - b * uy + ux;
    out.at(1, 0) = c;
    out.at(1, 1) = d;
    out.at(1, 3) = ty - c * ux - d * uy + uy - 2 * ty;
    out.at(2, 2) = 0;
    return out;
}

void ShaderPropertyController::UpdateMatrix32() {
    auto* image = sceneObject()->GetComponent<engine::Image>();
    if (!image) throw std::logic_error("layer '" + sceneObject()->name() + "' has no image");
    const engine::Vector3 p = transform().position();
    // A movie pixel is one unit of the layer's rect; the world may scale it
    // (a canvas scaler, a scaled parent), and the frame's translation with it.
    const Matrix4x4& world = transform().localToWorldMatrix();
    const float scale = std::hypot(world(0, 0), world(1, 0));
    if (const auto& material = image->material()) {
        material->SetMatrix("_Matrix32", LayerMatrix(_matrix32, p.x, p.y, scale));
    }
    image->SetColor({1, 1, 1, _alpha});
}

}  // namespace ardel::svga
