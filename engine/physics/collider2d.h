#pragma once
// 2D colliders: a box or a circle on a scene object, placed at the object's
// world position and rotation (plus an offset in the object's local space)
// and scaled by its world scale. A trigger collider reports the colliders it
// overlaps to the components of both objects (Component::OnTriggerEnter2D and
// the rest); the per-engine Physics2D world finds the overlaps.
// Shape values are read each fixed step, so assigning them takes effect at
// the next one.
#include "engine/base/math.h"
#include "engine/scene/component.h"

namespace ardel::engine {

class Collider2D : public Component {
public:
    Collider2D();
    ~Collider2D() override;

    // Reports overlaps as trigger contacts; two non-trigger colliders report nothing.
    bool isTrigger = false;
    // The shape's centre in the object's local space.
    Vector2 offset;

    // Whether a world point lies inside the shape as the object stands now.
    bool OverlapPoint(Vector2 world) const;

    void OnEnable() override;
    void OnDisable() override;
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1, 1};  // in the object's local units, centred on the offset
};

class CircleCollider2D : public Collider2D {
public:
    // Scaled by the larger of the object's two world scales.
    float radius = 0.5f;
};

}  // namespace ardel::engine
