#pragma once
// Sizes its own rect to what the layout elements on its object ask for
// (their min or preferred size), per axis, keeping the anchors. Typically on
// a layout group's object, so the group's content decides the size.
#include "engine/scene/component.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_node.h"

namespace ardel::engine {

class ContentSizeFitter : public Component, public LayoutController {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    FitMode horizontalFit() const { return m_fit[0]; }
    void SetHorizontalFit(FitMode m) { SetFit(0, m); }
    FitMode verticalFit() const { return m_fit[1]; }
    void SetVerticalFit(FitMode m) { SetFit(1, m); }

    void SetLayoutHorizontal() override { HandleAxis(0); }
    void SetLayoutVertical() override { HandleAxis(1); }
    void SetDirty();

    void OnEnable() override;
    void OnDisable() override;
    void OnRectDimensionsChanged() override { SetDirty(); }

private:
    void SetFit(int axis, FitMode m);
    void HandleAxis(int axis);
    void UpdateDriven();

    FitMode m_fit[2] = {FitMode::Unconstrained, FitMode::Unconstrained};
};

}  // namespace ardel::engine
