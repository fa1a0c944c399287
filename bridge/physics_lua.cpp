// Script bindings of the 2D colliders and of the engine's 2D physics. Shape
// values set from a script take effect at the next fixed step (or the next
// point query).
#include "bridge/binding.h"
#include "bridge/physics_lua.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics2d.h"
#include "engine/scene/engine.h"

namespace ardel::lua {

using namespace engine;

void RegisterPhysicsBindings() {
    Class<Collider2D>("Collider2D")
        .Base<Component>()
        .Field("isTrigger", &Collider2D::isTrigger)
        .Field("offset", &Collider2D::offset)
        .Method<&Collider2D::OverlapPoint>("OverlapPoint")
        .Params("world");
    Class<BoxCollider2D>("BoxCollider2D").Base<Collider2D>().Field("size", &BoxCollider2D::size);
    Class<CircleCollider2D>("CircleCollider2D").Base<Collider2D>().Field("radius", &CircleCollider2D::radius);
    // The collider under a world point (the earliest made of several), or nil.
    Class<Physics2D>("Physics2D")
        .Static("OverlapPoint", [](float x, float y) { return Physics2D::Of(Engine::Current()).OverlapPoint({x, y}); })
        .Params("x, y");
}

}  // namespace ardel::lua
