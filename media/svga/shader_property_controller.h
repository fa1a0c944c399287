#pragma once
// One layer of an SVGA movie: its frame records, and the step that turns one
// record into the layer material's "_Matrix32" and the image's colour.
#include <array>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/component.h"
#include "media/svga/svga_records.h"

namespace ardel::svga {

class ShaderPropertyController : public engine::Component {
public:
    // The layer's frame records, in the sprite's order.
    std::vector<Svga::FrameEntity> frameEntities;
    // The current (a, b, c, d, tx, ty).
    std::array<float, 6> _matrix32{};
    float _alpha = 0;

    // Applies frame record `currentFrame`; std::out_of_range when the layer
    // has no record at that index.
    void DrawFrame(int currentFrame);
    // Sets "_Matrix32" of the image's material from _matrix32 and the layer's
    // world position, and the image's colour to white at _alpha.
    void UpdateMatrix32();

    // The matrix for a frame transform of a layer at world position (px, py)
    // whose movie pixel is `scale` world units: T(p) S T(0, -2ty) A S^-1 T(-p)
    // for column vectors, S the uniform scale.
    static engine::Matrix4x4 LayerMatrix(const std::array<float, 6>& m, float px, float py, float scale = 1);
};

}  // namespace ardel::svga
