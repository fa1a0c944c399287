/*
 * Keeps an object's own layout sizes and, when a value really changes, marks its rect node for a
 * layout rebuild; without a rect node there is nothing to mark.
 */
#include "engine/ui/layout_element_override.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/ui_system.h"

namespace ardel::engine {

void LayoutElementOverride::Set(float& field, float v) {
    if (field == v) return;
    field = v;
    SetDirty();
}

void LayoutElementOverride::SetIgnoreLayout(bool v) {
    if (m_ignoreLayout == v) return;
    m_ignoreLayout = v;
    SetDirty();
}

void LayoutElementOverride::SetDirty() {
    if (!sceneObject()) return;
    if (RectNode* rn = transform().asRectNode()) UiSystem::Of(engine()).MarkLayoutForRebuild(*rn);
}

}  // namespace ardel::engine
