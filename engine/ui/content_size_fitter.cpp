/*
 * Sets the rect's size to the min or preferred size that layout_utility reports, one axis per
 * layout pass. m_fit is indexed by axis, 0 horizontal and 1 vertical. Changing a fit registers the
 * driven sizes again and queues a rebuild, so the new size appears only when layout runs.
 */
#include "engine/ui/content_size_fitter.h"

#include <stdexcept>

#include "engine/scene/scene_object.h"
#include "engine/ui/layout_utility.h"
#include "engine/ui/ui_system.h"

namespace ardel::engine {

void ContentSizeFitter::SetFit(int axis, FitMode m) {
    if (static_cast<int>(m) < 0 || static_cast<int>(m) > 2) {
        throw std::out_of_range("a fit is 0 (unconstrained), 1 (min size) or 2 (preferred size)");
    }
    if (m_fit[axis] == m) return;
    m_fit[axis] = m;
    UpdateDriven();
    SetDirty();
}

void ContentSizeFitter::SetDirty() {
    if (!isActiveAndEnabled()) return;
    if (RectNode* rn = transform().asRectNode()) UiSystem::Of(engine()).MarkLayoutForRebuild(*rn);
}

void ContentSizeFitter::UpdateDriven() {
    if (!isActiveAndEnabled()) return;
    RectNode* rn = transform().asRectNode();
    if (!rn) return;
    // An unconstrained axis is not claimed, which leaves its size to others. With both
    // unconstrained the driver is still registered, with an empty mask.
    std::uint32_t props = 0;
    if (m_fit[0] != FitMode::Unconstrained) props |= kDrivenSizeDeltaX;
    if (m_fit[1] != FitMode::Unconstrained) props |= kDrivenSizeDeltaY;
    rn->AddDriver(*this, props);
}

void ContentSizeFitter::OnEnable() {
    if (!transform().asRectNode()) sceneObject()->AddComponent<RectNode>();
    UpdateDriven();
    SetDirty();
}

void ContentSizeFitter::OnDisable() {
    if (RectNode* rn = transform().asRectNode()) {
        rn->RemoveDriver(*this);
        // SetDirty would return early for a component that is no longer active, so the rebuild is
        // queued here.
        UiSystem::Of(engine()).MarkLayoutForRebuild(*rn);
    }
}

void ContentSizeFitter::HandleAxis(int axis) {
    RectNode* rn = transform().asRectNode();
    if (!rn || m_fit[axis] == FitMode::Unconstrained) return;
    const float size = m_fit[axis] == FitMode::MinSize ? layout_utility::GetMinSize(*rn, axis)
                                                       : layout_utility::GetPreferredSize(*rn, axis);
    rn->SetSizeWithCurrentAnchors(axis == 0 ? RectNode::Axis::Horizontal : RectNode::Axis::Vertical, size);
}

}  // namespace ardel::engine
