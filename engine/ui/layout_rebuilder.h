#pragma once
// Runs the layout pass for one rect now, outside the frame's UI rebuild
// step: for code that must read the laid-out geometry at once (a script that
// filled a list and measures it in the same call).
#include "engine/ui/rect_node.h"

namespace ardel::engine {

class LayoutRebuilder {
public:
    // The rect's subtree (active rect nodes): layout inputs bottom-up and
    // controllers top-down, horizontal first, then vertical.
    static void ForceRebuildLayoutImmediate(RectNode& root);
};

}  // namespace ardel::engine
