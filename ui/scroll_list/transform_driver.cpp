/*
 * The two triggers for a recompute, the end-of-frame task started on enable and the size-change
 * callback, meet in StartChange, whose checks decide whether OnChange runs.
 */
#include "ui/scroll_list/transform_driver.h"

#include "engine/scene/scene_object.h"

namespace ardel::Components::Driver {

const engine::wait::EndOfFrame TransformDriver::endOfFrame{};

engine::RectNode* TransformDriver::rect() {
    if (!m_Rect) m_Rect = transform().asRectNode();
    return m_Rect.get();
}

void TransformDriver::OnEnable() {
    if (auto* r = rect()) {
        r->AddDriver(*this, engine::kDrivenAll);
        m_tracking = true;
    }
    StartTask(ChangeAtEndOfFrame(), "TransformDriver.StartChange");
}

void TransformDriver::OnDisable() {
    if (m_tracking) {
        if (auto* r = m_Rect.get()) r->RemoveDriver(*this);
        m_tracking = false;
    }
}

void TransformDriver::OnRectDimensionsChanged() { StartChange(); }

engine::FrameTask TransformDriver::ChangeAtEndOfFrame() {
    co_await endOfFrame;
    StartChange();
}

void TransformDriver::StartChange() {
    // The component may have been disabled while the end-of-frame task was waiting.
    if (!isActiveAndEnabled() || m_isChanging) return;
    m_isChanging = true;
    // Clearing the flag in a destructor resets it even if OnChange throws; otherwise later changes
    // would be ignored.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{m_isChanging};
    OnChange();
}

}  // namespace ardel::Components::Driver
