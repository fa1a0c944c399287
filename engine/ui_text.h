#pragma once
// The text widget: a component that shows one text. Content uses it on UI
// objects; the framework also reads configuration values from it.
#include <string>

#include "engine/component.h"

namespace ardel::engine {

class Text : public Component {
public:
    std::string text;
    int fontSize = 14;
};

// Registers the engine's own component classes ("Text", ...). Idempotent.
void RegisterEngineClasses();

}  // namespace ardel::engine
