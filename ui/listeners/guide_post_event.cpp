#include "ui/listeners/guide_post_event.h"

#include <vector>

#include "engine/base/log.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/event_system.h"

namespace ardel::ui {

namespace {
// Set while an event is being passed on. Another GuidePostEvent below (or
// this one again) then receives it without passing it on once more, which
// would reach the same objects twice or never end.
bool g_passing = false;
}  // namespace

template <class H>
void GuidePostEvent::PassOn(const char* name, engine::PointerEventData& eventData,
                            void (H::*fn)(engine::PointerEventData&)) {
    engine::Log::Info(name);
    if (g_passing) return;
    const std::vector<engine::RaycastResult> hits = engine::EventSystem::Of(engine()).RaycastAll(eventData.position);
    if (hits.empty()) return;
    const engine::SceneObject* current = eventData.pointerCurrentRaycast.object.get();
    const engine::Handle<engine::SceneObject> self(sceneObject());
    g_passing = true;
    try {
        for (const auto& hit : hits) {
            engine::SceneObject* target = hit.object.get();
            // The current object got the event already on its way here, and so did this one.
            if (!target || target == current || target == self.get()) continue;
            engine::EventSystem::Execute<H>(target, eventData, fn);
        }
    } catch (...) {
        g_passing = false;
        throw;
    }
    g_passing = false;
}

void GuidePostEvent::OnPointerClick(engine::PointerEventData& d) {
    PassOn<engine::PointerClickHandler>("OnPointerClick", d, &engine::PointerClickHandler::OnPointerClick);
}
void GuidePostEvent::OnPointerDown(engine::PointerEventData& d) {
    PassOn<engine::PointerDownHandler>("OnPointerDown", d, &engine::PointerDownHandler::OnPointerDown);
}
void GuidePostEvent::OnPointerUp(engine::PointerEventData& d) {
    PassOn<engine::PointerUpHandler>("OnPointerUp", d, &engine::PointerUpHandler::OnPointerUp);
}
void GuidePostEvent::OnPointerEnter(engine::PointerEventData& d) {
    PassOn<engine::PointerEnterHandler>("OnPointerEnter", d, &engine::PointerEnterHandler::OnPointerEnter);
}
void GuidePostEvent::OnPointerExit(engine::PointerEventData& d) {
    PassOn<engine::PointerExitHandler>("OnPointerExit", d, &engine::PointerExitHandler::OnPointerExit);
}

}  // namespace ardel::ui
