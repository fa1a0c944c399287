// Script bindings of the layout components. Enums are plain numbers:
//   childAlignment   0 upper left, 1 upper centre, 2 upper right, 3 middle left,
//                    4 middle centre, 5 middle right, 6 lower left, 7 lower centre, 8 lower right
//   startCorner      0 upper left, 1 upper right, 2 lower left, 3 lower right
//   startAxis        0 horizontal, 1 vertical
//   constraint       0 flexible, 1 fixed column count, 2 fixed row count
//   horizontalFit, verticalFit   0 unconstrained, 1 min size, 2 preferred size
//   aspectMode       0 none, 1 width controls height, 2 height controls width,
//                    3 fit in parent, 4 envelope parent
// Numbers out of range are errors. Setting a property asks for a layout
// pass in the frame's UI rebuild step; CS.LayoutRebuilder.ForceRebuildLayoutImmediate(rect)
// runs one at once.
#include "bridge/ui_layout_lua.h"

#include <stdexcept>

#include "bridge/binding.h"
#include "engine/ui/aspect_ratio_fitter.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/horizontal_vertical_layout_group.h"
#include "engine/ui/layout_element_override.h"
#include "engine/ui/layout_rebuilder.h"

namespace ardel::lua {

using namespace engine;

void RegisterUiLayoutBindings() {
    Class<LayoutGroup>("LayoutGroup")
        .Base<Component>()
        .Property("paddingLeft", [](const LayoutGroup& g) { return g.paddingLeft(); },
                  [](LayoutGroup& g, float v) { g.SetPaddingLeft(v); })
        .Property("paddingRight", [](const LayoutGroup& g) { return g.paddingRight(); },
                  [](LayoutGroup& g, float v) { g.SetPaddingRight(v); })
        .Property("paddingTop", [](const LayoutGroup& g) { return g.paddingTop(); },
                  [](LayoutGroup& g, float v) { g.SetPaddingTop(v); })
        .Property("paddingBottom", [](const LayoutGroup& g) { return g.paddingBottom(); },
                  [](LayoutGroup& g, float v) { g.SetPaddingBottom(v); })
        .Property("childAlignment", [](const LayoutGroup& g) { return static_cast<int>(g.childAlignment()); },
                  [](LayoutGroup& g, int v) { g.SetChildAlignment(static_cast<TextAnchor>(v)); })
        .Property("minWidth", [](const LayoutGroup& g) { return g.minWidth(); })
        .Property("preferredWidth", [](const LayoutGroup& g) { return g.preferredWidth(); })
        .Property("flexibleWidth", [](const LayoutGroup& g) { return g.flexibleWidth(); })
        .Property("minHeight", [](const LayoutGroup& g) { return g.minHeight(); })
        .Property("preferredHeight", [](const LayoutGroup& g) { return g.preferredHeight(); })
        .Property("flexibleHeight", [](const LayoutGroup& g) { return g.flexibleHeight(); })
        .Method("CalculateLayoutInputHorizontal", [](LayoutGroup& g) { g.CalculateLayoutInputHorizontal(); })
        .Method("CalculateLayoutInputVertical", [](LayoutGroup& g) { g.CalculateLayoutInputVertical(); })
        .Method("SetLayoutHorizontal", [](LayoutGroup& g) { g.SetLayoutHorizontal(); })
        .Method("SetLayoutVertical", [](LayoutGroup& g) { g.SetLayoutVertical(); });

    Class<GridLayoutGroup>("GridLayoutGroup")
        .Base<LayoutGroup>()
        .Property("startCorner", [](const GridLayoutGroup& g) { return static_cast<int>(g.startCorner()); },
                  [](GridLayoutGroup& g, int v) { g.SetStartCorner(static_cast<GridLayoutGroup::Corner>(v)); })
        .Property("startAxis", [](const GridLayoutGroup& g) { return static_cast<int>(g.startAxis()); },
                  [](GridLayoutGroup& g, int v) { g.SetStartAxis(static_cast<GridLayoutGroup::Axis>(v)); })
        .Property("cellSize", [](const GridLayoutGroup& g) { return g.cellSize(); },
                  [](GridLayoutGroup& g, const Vector2& v) { g.SetCellSize(v); })
        .Property("spacing", [](const GridLayoutGroup& g) { return g.spacing(); },
                  [](GridLayoutGroup& g, const Vector2& v) { g.SetSpacing(v); })
        .Property("constraint", [](const GridLayoutGroup& g) { return static_cast<int>(g.constraint()); },
                  [](GridLayoutGroup& g, int v) { g.SetConstraint(static_cast<GridLayoutGroup::Constraint>(v)); })
        .Property("constraintCount", [](const GridLayoutGroup& g) { return g.constraintCount(); },
                  [](GridLayoutGroup& g, int v) { g.SetConstraintCount(v); });

    using HV = HorizontalOrVerticalLayoutGroup;
    Class<HV>("HorizontalOrVerticalLayoutGroup")
        .Base<LayoutGroup>()
        .Property("spacing", [](const HV& g) { return g.spacing(); }, [](HV& g, float v) { g.SetSpacing(v); })
        .Property("childControlWidth", [](const HV& g) { return g.childControlWidth(); },
                  [](HV& g, bool v) { g.SetChildControlWidth(v); })
        .Property("childControlHeight", [](const HV& g) { return g.childControlHeight(); },
                  [](HV& g, bool v) { g.SetChildControlHeight(v); })
        .Property("childForceExpandWidth", [](const HV& g) { return g.childForceExpandWidth(); },
                  [](HV& g, bool v) { g.SetChildForceExpandWidth(v); })
        .Property("childForceExpandHeight", [](const HV& g) { return g.childForceExpandHeight(); },
                  [](HV& g, bool v) { g.SetChildForceExpandHeight(v); })
        .Property("reverseArrangement", [](const HV& g) { return g.reverseArrangement(); },
                  [](HV& g, bool v) { g.SetReverseArrangement(v); });
    Class<HorizontalLayoutGroup>("HorizontalLayoutGroup").Base<HV>();
    Class<VerticalLayoutGroup>("VerticalLayoutGroup").Base<HV>();

    Class<ContentSizeFitter>("ContentSizeFitter")
        .Base<Component>()
        .Property("horizontalFit", [](const ContentSizeFitter& f) { return static_cast<int>(f.horizontalFit()); },
                  [](ContentSizeFitter& f, int v) { f.SetHorizontalFit(static_cast<ContentSizeFitter::FitMode>(v)); })
        .Property("verticalFit", [](const ContentSizeFitter& f) { return static_cast<int>(f.verticalFit()); },
                  [](ContentSizeFitter& f, int v) { f.SetVerticalFit(static_cast<ContentSizeFitter::FitMode>(v)); })
        .Method("SetLayoutHorizontal", [](ContentSizeFitter& f) { f.SetLayoutHorizontal(); })
        .Method("SetLayoutVertical", [](ContentSizeFitter& f) { f.SetLayoutVertical(); });

    Class<AspectRatioFitter>("AspectRatioFitter")
        .Base<Component>()
        .Property("aspectMode", [](const AspectRatioFitter& f) { return static_cast<int>(f.aspectMode()); },
                  [](AspectRatioFitter& f, int v) { f.SetAspectMode(static_cast<AspectRatioFitter::AspectMode>(v)); })
        .Property("aspectRatio", [](const AspectRatioFitter& f) { return f.aspectRatio(); },
                  [](AspectRatioFitter& f, float v) { f.SetAspectRatio(v); })
        .Method("Fit", [](AspectRatioFitter& f, float width, float height) { f.Fit(width, height); })
        .Params("width, height")
        .Method("SetLayoutHorizontal", [](AspectRatioFitter& f) { f.SetLayoutHorizontal(); })
        .Method("SetLayoutVertical", [](AspectRatioFitter& f) { f.SetLayoutVertical(); });

    using LE = LayoutElementOverride;
    Class<LE>("LayoutElement")
        .Base<Component>()
        .Property("minWidth", [](const LE& e) { return e.minWidth(); }, [](LE& e, float v) { e.SetMinWidth(v); })
        .Property("minHeight", [](const LE& e) { return e.minHeight(); }, [](LE& e, float v) { e.SetMinHeight(v); })
        .Property("preferredWidth", [](const LE& e) { return e.preferredWidth(); },
                  [](LE& e, float v) { e.SetPreferredWidth(v); })
        .Property("preferredHeight", [](const LE& e) { return e.preferredHeight(); },
                  [](LE& e, float v) { e.SetPreferredHeight(v); })
        .Property("flexibleWidth", [](const LE& e) { return e.flexibleWidth(); },
                  [](LE& e, float v) { e.SetFlexibleWidth(v); })
        .Property("flexibleHeight", [](const LE& e) { return e.flexibleHeight(); },
                  [](LE& e, float v) { e.SetFlexibleHeight(v); })
        .Property("ignoreLayout", [](const LE& e) { return e.ignoreLayout(); }, [](LE& e, bool v) { e.SetIgnoreLayout(v); });

    Class<LayoutRebuilder>("LayoutRebuilder").Static("ForceRebuildLayoutImmediate", [](RectNode* rect) {
        if (!rect) throw std::invalid_argument("ForceRebuildLayoutImmediate: the rect is absent or destroyed");
        LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
    }).Params("rect!");
}

}  // namespace ardel::lua
