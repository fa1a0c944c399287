#pragma once
// Runs the layout pass for one rect now, outside the frame's UI rebuild
// step: for code that must read the laid-out geometry at once (a script that
// filled a list and measures it in the same call).
#include <functional>

#include "engine/ui/rect_node.h"

namespace ardel::engine {

class LayoutRebuilder {
public:
    // The rect's subtree (active rect nodes): layout inputs bottom-up and
    // controllers top-down, horizontal first, then vertical.
    static void ForceRebuildLayoutImmediate(RectNode& root);
    // The same pass with each layout call handed to `run` (the frame's
    // rebuild step runs them as engine callbacks, so a failure is logged).
    using Runner = std::function<void(const std::function<void()>&)>;
    static void RunPass(RectNode& root, const Runner& run);
};

}  // namespace ardel::engine
