#pragma once
// The 2D physics of one engine: each live collider is a body in a Box2D world,
// moved to its object each fixed step (the FixedStep frame hook, after the
// step's FixedUpdate); after the world steps, its touching contacts give the
// trigger notices of that step. Only pairs with at least one trigger make
// contacts; colliders on the same object never touch each other.
//
// Notices go to the live components of both objects, as engine callbacks (an
// exception is logged and the rest are still delivered; an object destroyed
// inside one is safe): enter the first step a pair touches, stay each later
// step, exit the first step it no longer does. A collider that is disabled,
// deactivated or destroyed leaves its pairs at once, with an exit to both
// sides; an object that is inactive (or going) tells none of its components.
#include <cstddef>
#include <memory>

#include "engine/base/math.h"

namespace ardel::engine {

class Collider2D;
class Engine;

class Physics2D {
public:
    explicit Physics2D(Engine& engine);
    ~Physics2D();
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;
    static Physics2D& Of(Engine& engine);

    // The collider's OnEnable and OnDisable call these.
    void Add(Collider2D& collider);
    void Remove(Collider2D& collider);

    // One fixed step: move the bodies, step the world, deliver the notices.
    // The frame hook calls it; tests may too.
    void Step();

    // The earliest-made live collider containing the world point, or none.
    Collider2D* OverlapPoint(Vector2 world);
    // Whether this collider contains the point (false when it is not live).
    bool Contains(const Collider2D& collider, Vector2 world);

    std::size_t colliderCount() const;
    // Pairs that have entered and not yet exited.
    std::size_t touchingCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace ardel::engine
