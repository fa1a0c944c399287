// The scene classes of the listeners. Fields:
//   Kiv.UIEventListener   "m_index" (number, 0), "m_name" (text, ""): what
//                         onIntClick and onStringClick receive.
//   Kiv.UIDrap, Kiv.UICollisionListener, GuidePostEvent: none (scripts set the callbacks).
#include <cstdint>
#include <string>

#include "engine/scene/component_registry.h"
#include "engine/scene/scene_object.h"
#include "ui/listeners/guide_post_event.h"
#include "ui/listeners/ui_collision_listener.h"
#include "ui/listeners/ui_drap.h"
#include "ui/listeners/ui_event_listener.h"

namespace ardel {

void RegisterUiListenerClasses() {
    static bool done = false;  // the fields would be added twice
    if (done) return;
    done = true;
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<Kiv::UIEventListener>("Kiv.UIEventListener")
        .Field("m_index", &Kiv::UIEventListener::m_index)
        .Field("m_name", &Kiv::UIEventListener::m_name);
    registry.Register<Kiv::UIDrap>("Kiv.UIDrap");
    registry.Register<Kiv::UICollisionListener>("Kiv.UICollisionListener");
    registry.Register<ui::GuidePostEvent>("GuidePostEvent");
}

}  // namespace ardel
