#include "engine/physics/physics_classes.h"

#include "engine/base/math_json.h"
#include "engine/physics/collider2d.h"
#include "engine/scene/component_registry.h"

namespace ardel::engine {

void RegisterPhysicsClasses() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<Collider2D>("Collider2D")
        .Abstract()
        .Field("isTrigger", &Collider2D::isTrigger)
        .Field("offset", &Collider2D::offset);
    registry.Register<BoxCollider2D>("BoxCollider2D").Base<Collider2D>().Field("size", &BoxCollider2D::size);
    registry.Register<CircleCollider2D>("CircleCollider2D").Base<Collider2D>().Field("radius", &CircleCollider2D::radius);
}

}  // namespace ardel::engine
