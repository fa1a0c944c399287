#pragma once
// A text picture of the scene tree, for `ardel run --dump-tree` and tests:
// one line per object, indented by depth, with its active state, its rect
// in world space (UI objects) or world position, and its components (with
// the few values that say what a widget shows: text, isOn, value).
#include <string>

namespace ardel::engine {

class Engine;

std::string DumpTree(const Engine& engine);

}  // namespace ardel::engine
