#pragma once
// Sizes that layout elements report for one object, as groups and fitters
// read them. Among the live elements on the object the highest priority
// with an opinion (a value of 0 or more) answers; equal priorities take the
// largest value. An object without any live element counts its rect's size
// (min and preferred) and is not flexible.
#include "engine/ui/rect_node.h"

namespace ardel::engine::layout_utility {

// axis: 0 horizontal, 1 vertical.
float GetMinSize(const RectNode& node, int axis);
// Never below the min size.
float GetPreferredSize(const RectNode& node, int axis);
float GetFlexibleSize(const RectNode& node, int axis);
// Whether a live LayoutElement component on the object asks groups to leave it out.
bool IgnoresLayout(const RectNode& node);

}  // namespace ardel::engine::layout_utility
