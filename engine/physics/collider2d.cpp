#include "engine/physics/collider2d.h"

#include "engine/physics/physics2d.h"
#include "engine/scene/engine.h"

namespace ardel::engine {

Collider2D::Collider2D() = default;
Collider2D::~Collider2D() = default;

bool Collider2D::OverlapPoint(Vector2 world) const {
    auto* physics = engine().FindService<Physics2D>();
    return physics && physics->Contains(*this, world);
}

void Collider2D::OnEnable() { Physics2D::Of(engine()).Add(*this); }

void Collider2D::OnDisable() {
    if (auto* physics = engine().FindService<Physics2D>()) physics->Remove(*this);
}

}  // namespace ardel::engine
