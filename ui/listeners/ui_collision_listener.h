#pragma once
// Kiv.UICollisionListener: hands the 2D trigger contacts of its object to
// script callbacks, each told the other collider.
#include <functional>

#include "engine/scene/component.h"

namespace ardel::engine {
class Collider2D;
}

namespace ardel::Kiv {

class UICollisionListener : public engine::Component {
public:
    using VoidDelegate = std::function<void(engine::Collider2D* other)>;

    VoidDelegate onTriggerEnter2D;
    VoidDelegate onTriggerStay2D;
    VoidDelegate onTriggerExit2D;

    // The listener on `go`, added when it has none.
    static UICollisionListener* Get(engine::SceneObject* go);

    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerStay2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;
};

}  // namespace ardel::Kiv
