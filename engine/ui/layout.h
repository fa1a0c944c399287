#pragma once
// The layout protocol of the UI rebuild step. Layout elements report sizes
// (computed bottom-up); layout controllers (groups, fitters) set the rects
// of their children or of their own object (top-down), horizontal first,
// then vertical. A controller asks for a pass with
// UiSystem::MarkLayoutForRebuild(its rect node) when something it depends
// on changed; the pass runs once in the frame's UI rebuild step.
namespace ardel::engine {

class LayoutElement {
public:
    virtual ~LayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    // -1 means "no opinion" for the flexible sizes and the preferred ones.
    virtual float minWidth() const { return 0; }
    virtual float preferredWidth() const { return 0; }
    virtual float flexibleWidth() const { return -1; }
    virtual float minHeight() const { return 0; }
    virtual float preferredHeight() const { return 0; }
    virtual float flexibleHeight() const { return -1; }
    // Among several elements on one object, the highest priority answers.
    virtual int layoutPriority() const { return 0; }
};

class LayoutController {
public:
    virtual ~LayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

// A controller of its children (a layout group): its object is a layout
// root candidate, and a child's change re-lays the group.
class LayoutGroupController : public LayoutController {};

}  // namespace ardel::engine
