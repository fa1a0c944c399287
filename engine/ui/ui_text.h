#pragma once
// The text widget: a component that shows one text. Content uses it on UI
// objects; the framework also reads configuration values from it.
#include <string>

#include "engine/scene/component.h"

namespace ardel::engine {

class Text : public Component {
public:
    std::string text;
    int fontSize = 14;
};

}  // namespace ardel::engine
