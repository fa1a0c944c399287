#include "media/svga/shader_property_controller.h"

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

Matrix4x4 ShaderPropertyController::LayerMatrix(const std::array<float, 6>& m, float px, float py) {
    // Multiplied out: with the zero third diagonal the product keeps A's 2x2
    // part and moves the translation by (I - A) applied to p, then -2ty. The
    // matrix works in pixels, the movie's unit, which are world units here.
    const float a = m[0], b = m[1], c = m[2], d = m[3], tx = m[4], ty = m[5];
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
    if (const auto& material = image->material()) material->SetMatrix("_Matrix32", LayerMatrix(_matrix32, p.x, p.y));
    image->SetColor({1, 1, 1, _alpha});
}

}  // namespace ardel::svga
