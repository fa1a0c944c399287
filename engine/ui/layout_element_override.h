#pragma once
// The author's own sizes for one object ("LayoutElement" in scenes and
// scripts): each value left at -1 has no opinion and lets the object's other
// layout elements answer. It answers before them (priority 1). ignoreLayout
// takes the object out of its parent's layout group altogether.
#include "engine/scene/component.h"
#include "engine/ui/layout.h"

namespace ardel::engine {

class LayoutElementOverride : public Component, public LayoutElement {
public:
    float minWidth() const override { return m_minWidth; }
    float minHeight() const override { return m_minHeight; }
    float preferredWidth() const override { return m_preferredWidth; }
    float preferredHeight() const override { return m_preferredHeight; }
    float flexibleWidth() const override { return m_flexibleWidth; }
    float flexibleHeight() const override { return m_flexibleHeight; }
    int layoutPriority() const override { return 1; }
    bool ignoreLayout() const { return m_ignoreLayout; }

    void SetMinWidth(float v) { Set(m_minWidth, v); }
    void SetMinHeight(float v) { Set(m_minHeight, v); }
    void SetPreferredWidth(float v) { Set(m_preferredWidth, v); }
    void SetPreferredHeight(float v) { Set(m_preferredHeight, v); }
    void SetFlexibleWidth(float v) { Set(m_flexibleWidth, v); }
    void SetFlexibleHeight(float v) { Set(m_flexibleHeight, v); }
    void SetIgnoreLayout(bool v);

    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnTransformParentChanged() override { SetDirty(); }

private:
    void Set(float& field, float v);
    // Asks for a layout pass of the group this object sits in.
    void SetDirty();

    float m_minWidth = -1, m_minHeight = -1;
    float m_preferredWidth = -1, m_preferredHeight = -1;
    float m_flexibleWidth = -1, m_flexibleHeight = -1;
    bool m_ignoreLayout = false;
};

}  // namespace ardel::engine
