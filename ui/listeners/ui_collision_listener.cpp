/*
 * Finds or adds the listener component and passes each 2D trigger hook to its callback through
 * Run, which ignores an unset one.
 */
#include "ui/listeners/ui_collision_listener.h"

#include <stdexcept>

#include "engine/physics/collider2d.h"
#include "engine/scene/scene_object.h"

namespace ardel::Kiv {

namespace {
void Run(const UICollisionListener::VoidDelegate& handler, engine::Collider2D& other) {
    if (!handler) return;
    // The callback may replace itself or destroy the listener, so a copy runs and stays alive
    // until it returns.
    UICollisionListener::VoidDelegate copy = handler;
    copy(&other);
}
}  // namespace

UICollisionListener* UICollisionListener::Get(engine::SceneObject* go) {
    if (!go) throw std::invalid_argument("UICollisionListener.Get needs a scene object");
    // Repeated calls share one listener, callbacks included.
    if (auto* existing = go->GetComponent<UICollisionListener>()) return existing;
    return go->AddComponent<UICollisionListener>();
}

void UICollisionListener::OnTriggerEnter2D(engine::Collider2D& other) { Run(onTriggerEnter2D, other); }
void UICollisionListener::OnTriggerStay2D(engine::Collider2D& other) { Run(onTriggerStay2D, other); }
void UICollisionListener::OnTriggerExit2D(engine::Collider2D& other) { Run(onTriggerExit2D, other); }

}  // namespace ardel::Kiv
