#include "engine/engine_classes.h"

#include "engine/anim/animation.h"
#include "engine/scene/component_registry.h"
#include "engine/ui/ui_text.h"

namespace ardel::engine {

void RegisterEngineClasses() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<Text>("Text").Field("text", &Text::text).Field("fontSize", &Text::fontSize);
    RegisterAnimationClasses();
}

}  // namespace ardel::engine
