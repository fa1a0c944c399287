#pragma once
// Keeps its rect at an aspect ratio (width / height): by its width, by its
// height, inside its parent's rect (fit) or covering it (envelope). An image
// view that loads a picture tells it the picture's size with Fit.
#include "engine/scene/component.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_node.h"

namespace ardel::engine {

class AspectRatioFitter : public Component, public LayoutController {
public:
    enum class AspectMode { None = 0, WidthControlsHeight = 1, HeightControlsWidth = 2, FitInParent = 3, EnvelopeParent = 4 };

    AspectMode aspectMode() const { return m_mode; }
    void SetAspectMode(AspectMode m);
    float aspectRatio() const { return m_aspectRatio; }
    // Ratios of 0 or less, or not finite, are refused: they make no rect.
    void SetAspectRatio(float ratio);
    // Takes the ratio of a picture of this many pixels; a size without area
    // changes nothing.
    void Fit(float width, float height);

    void SetLayoutHorizontal() override { UpdateRect(); }
    void SetLayoutVertical() override { UpdateRect(); }
    void SetDirty();

    void OnEnable() override;
    void OnDisable() override;
    void OnRectDimensionsChanged() override { SetDirty(); }
    void OnTransformParentChanged() override { SetDirty(); }

private:
    void UpdateRect();
    void UpdateDriven();

    AspectMode m_mode = AspectMode::None;
    float m_aspectRatio = 1;
};

}  // namespace ardel::engine
