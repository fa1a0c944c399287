#pragma once
// A canvas covers the screen: its rect node is sized to the screen divided
// by the scale factor and scaled back up, so one world unit is one screen
// pixel with the origin at the screen's bottom-left. Its graphics are drawn
// in tree order (parents before children, siblings in order); canvases in
// sortingOrder, then creation order.
#include <cstdint>
#include <vector>

#include "engine/scene/component.h"
#include "engine/ui/rect_node.h"

namespace ardel::engine {

class Graphic;

class Canvas : public Component {
public:
    Canvas();
    ~Canvas() override;

    int sortingOrder = 0;
    float scaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(float factor);
    RectNode& rectNode() const;
    // A canvas under another canvas draws with it and covers nothing itself.
    bool isRootCanvas() const;

    // Live graphics in drawing order (rebuilt when the tree changed).
    const std::vector<Graphic*>& graphics() const;
    // A screen point in the local space of a rect node under this canvas.
    Vector2 ScreenPointToLocal(const RectNode& node, Vector2 screen) const;

    // Puts the rect node over the screen; the UI system calls it each frame.
    void FitScreen();

    void OnEnable() override;
    void OnDisable() override;

private:
    float m_scaleFactor = 1.0f;
    mutable std::vector<Graphic*> m_graphics;
    mutable std::uint64_t m_graphicsVersion = 0;
};

// Sets its canvas's scale factor each frame: a constant factor, or one that
// scales a reference resolution to the screen, blending width and height
// (0 follows the width, 1 the height) in log space.
class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    Vector2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0.0f;

    float ComputeScaleFactor(int screenWidth, int screenHeight) const;
};

}  // namespace ardel::engine
