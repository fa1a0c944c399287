#pragma once
// A component that drives its object's rect (marked as driven while it is
// enabled) and recomputes it once at the end of the frame it is enabled in
// and whenever the rect's size changes. OnChange does the work; changes it
// makes itself come back as size changes, which the guard ignores.
#include "engine/scene/component.h"
#include "engine/tasks/frame_task.h"
#include "engine/ui/rect_node.h"

namespace ardel::Components::Driver {

class TransformDriver : public engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    void OnRectDimensionsChanged() override;

    // Runs OnChange unless the component is not live or a change is running.
    void StartChange();
    virtual void OnChange() {}

    bool isChanging() const { return m_isChanging; }

protected:
    // The object's rect, looked up on first use (nullptr on a plain transform).
    engine::RectNode* rect();

    // One instruction reused by every driver: wait for the end of the frame.
    static const engine::wait::EndOfFrame endOfFrame;

private:
    engine::FrameTask ChangeAtEndOfFrame();

    bool m_isChanging = false;
    engine::Handle<engine::RectNode> m_Rect;
    bool m_tracking = false;  // the rect carries this driver's marking
};

}  // namespace ardel::Components::Driver
