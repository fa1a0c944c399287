/*
 * Derives the rect's size from m_aspectRatio each time layout runs. The setters and change
 * callbacks do not resize anything themselves: they queue a layout rebuild, whose horizontal and
 * vertical passes both end in UpdateRect. UpdateDriven registers the rect properties that the
 * current mode takes over, so it has to follow every mode change and enabling.
 */
#include "engine/ui/aspect_ratio_fitter.h"

#include <cmath>
#include <stdexcept>

#include "engine/scene/scene_object.h"
#include "engine/ui/ui_system.h"

namespace ardel::engine {

void AspectRatioFitter::SetAspectMode(AspectMode m) {
    // An enum cast from a plain integer can hold any number, so the range is checked before it is
    // stored.
    if (static_cast<int>(m) < 0 || static_cast<int>(m) > 4) {
        throw std::out_of_range(
            "aspectMode is 0 (none), 1 (width controls height), 2 (height controls width), 3 (fit in parent) or 4 (envelope parent)");
    }
    if (m_mode == m) return;
    m_mode = m;
    UpdateDriven();
    SetDirty();
}

void AspectRatioFitter::SetAspectRatio(float ratio) {
    if (!std::isfinite(ratio) || ratio <= 0) throw std::out_of_range("aspectRatio must be a number above 0");
    if (m_aspectRatio == ratio) return;
    m_aspectRatio = ratio;
    SetDirty();
}

void AspectRatioFitter::Fit(float width, float height) {
    // The negated comparisons also turn away NaN, and the quotient is tested because two finite
    // sizes can still divide to infinity.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width / height)) return;
    SetAspectRatio(width / height);
}

void AspectRatioFitter::SetDirty() {
    if (!isActiveAndEnabled()) return;
    if (RectNode* rn = transform().asRectNode()) UiSystem::Of(engine()).MarkLayoutForRebuild(*rn);
}

void AspectRatioFitter::UpdateDriven() {
    if (!isActiveAndEnabled()) return;
    RectNode* rn = transform().asRectNode();
    if (!rn) return;
    std::uint32_t props = 0;
    switch (m_mode) {
        case AspectMode::None: break;
        case AspectMode::WidthControlsHeight: props = kDrivenSizeDeltaY; break;
        case AspectMode::HeightControlsWidth: props = kDrivenSizeDeltaX; break;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent:
            props = kDrivenAnchorMinX | kDrivenAnchorMinY | kDrivenAnchorMaxX | kDrivenAnchorMaxY |
                    kDrivenAnchoredPositionX | kDrivenAnchoredPositionY | kDrivenSizeDeltaX | kDrivenSizeDeltaY;
            break;
    }
    rn->AddDriver(*this, props);
}

void AspectRatioFitter::OnEnable() {
    if (!transform().asRectNode()) sceneObject()->AddComponent<RectNode>();
    UpdateDriven();
    SetDirty();
}

void AspectRatioFitter::OnDisable() {
    if (RectNode* rn = transform().asRectNode()) {
        rn->RemoveDriver(*this);
        // Marked directly, since SetDirty does nothing for a component that is not active and
        // enabled.
        UiSystem::Of(engine()).MarkLayoutForRebuild(*rn);
    }
}

void AspectRatioFitter::UpdateRect() {
    RectNode* rn = transform().asRectNode();
    if (!rn) return;
    switch (m_mode) {
        case AspectMode::None: return;
        case AspectMode::WidthControlsHeight:
            // A width of 200 at ratio 2 gives a height of 100.
            rn->SetSizeWithCurrentAnchors(RectNode::Axis::Vertical, rn->rect().width / m_aspectRatio);
            return;
        case AspectMode::HeightControlsWidth:
            rn->SetSizeWithCurrentAnchors(RectNode::Axis::Horizontal, rn->rect().height * m_aspectRatio);
            return;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent: {
            const RectNode* parent = rn->parent() ? rn->parent()->asRectNode() : nullptr;
            // Without a parent rect the parent counts as 0 by 0, and the result is an empty rect.
            const Vector2 p = parent ? parent->size() : Vector2{0, 0};
            // Anchored to the whole parent, so the size delta is what the
            // chosen size differs from the parent's.
            Vector2 delta{0, 0};
            const bool parentWider = p.y * m_aspectRatio < p.x;
            // For a 400 by 200 parent and ratio 1 the parent is wider. Fitting takes the else
            // branch, delta.x = 200 - 400 = -200, a 200 by 200 rect. Enveloping takes this one,
            // delta.y = 400 - 200 = 200, a 400 by 400 rect.
            if (parentWider != (m_mode == AspectMode::FitInParent)) {
                delta.y = p.x / m_aspectRatio - p.y;
            } else {
                delta.x = p.y * m_aspectRatio - p.x;
            }
            rn->SetLayout({0, 0}, {1, 1}, rn->pivot(), {0, 0}, delta);
            return;
        }
    }
}

}  // namespace ardel::engine
