#pragma once
// Find-or-create of service nodes under the scene root "Ardel" and of their
// service components. Common is a namespace so that its other helpers can be
// declared beside the code they belong to.
#include <string_view>

#include "engine/scene/component.h"

namespace ardel::Common {

// The scene root's name.
inline constexpr std::string_view kRootName = "Ardel";

// Finds (or creates) the child node objName under the root, then finds (or
// adds) the component class compName on it. Throws when there is no active
// root or the class is unknown.
engine::Component* AddArdelNode(std::string_view objName, std::string_view compName);

// The same for a free-standing scene object found anywhere by name.
engine::Component* AddSceneNode(std::string_view objName, std::string_view compName);

}  // namespace ardel::Common
