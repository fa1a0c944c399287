#include "engine/ui_text.h"

#include "engine/animation.h"
#include "engine/component_registry.h"

namespace ardel::engine {

void RegisterEngineClasses() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<Text>("Text").Field("text", &Text::text).Field("fontSize", &Text::fontSize);
    RegisterAnimationClasses();
}

}  // namespace ardel::engine
