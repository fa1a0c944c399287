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

// Binds LayoutGroup first, then the classes that name it or one another in Base: the grid,
// HorizontalOrVerticalLayoutGroup and its two concrete groups. Keep a new class below the one it
// derives from. The fitters, LayoutElement and LayoutRebuilder stand apart from that chain and do
// not depend on it.
void RegisterUiLayoutBindings() {
    // Members bound here are the ones the derived groups share, so the bindings further down list
    // just their own additions. The min, preferred and flexible sizes have a getter and no setter:
    // a script can read what a group reports but cannot overwrite it. The same six names are
    // writable on CS.LayoutElement. childAlignment crosses as an int, and its lambda casts without
    // looking at the number, so any range error has to come out of SetChildAlignment.
    Class<LayoutGroup>("LayoutGroup")
        .Base<Component>()
        .Property("paddingLeft", &LayoutGroup::paddingLeft, &LayoutGroup::SetPaddingLeft)
        .Property("paddingRight", &LayoutGroup::paddingRight, &LayoutGroup::SetPaddingRight)
        .Property("paddingTop", &LayoutGroup::paddingTop, &LayoutGroup::SetPaddingTop)
        .Property("paddingBottom", &LayoutGroup::paddingBottom, &LayoutGroup::SetPaddingBottom)
        .Property("childAlignment", [](const LayoutGroup& g) { return static_cast<int>(g.childAlignment()); },
                  [](LayoutGroup& g, int v) { g.SetChildAlignment(static_cast<TextAnchor>(v)); })
        .Property("minWidth", &LayoutGroup::minWidth)
        .Property("preferredWidth", &LayoutGroup::preferredWidth)
        .Property("flexibleWidth", &LayoutGroup::flexibleWidth)
        .Property("minHeight", &LayoutGroup::minHeight)
        .Property("preferredHeight", &LayoutGroup::preferredHeight)
        .Property("flexibleHeight", &LayoutGroup::flexibleHeight)
        .Method<&LayoutGroup::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal")
        .Method<&LayoutGroup::CalculateLayoutInputVertical>("CalculateLayoutInputVertical")
        .Method<&LayoutGroup::SetLayoutHorizontal>("SetLayoutHorizontal")
        .Method<&LayoutGroup::SetLayoutVertical>("SetLayoutVertical");

    // Corner, Axis and Constraint are C++ enums, so each needs a pair of lambdas: the getter casts
    // to int, the setter casts back. Writing startCorner = 3 passes the Corner whose value is 3 to
    // SetStartCorner, and reading it casts the stored corner to int again. The numbers in the
    // table at the top therefore have to match the engine's enumerator values; reordering an enum
    // there changes what existing scripts mean. constraint and constraintCount are set by separate
    // calls, in whichever order the script writes them.
    Class<GridLayoutGroup>("GridLayoutGroup")
        .Base<LayoutGroup>()
        .Property("startCorner", [](const GridLayoutGroup& g) { return static_cast<int>(g.startCorner()); },
                  [](GridLayoutGroup& g, int v) { g.SetStartCorner(static_cast<GridLayoutGroup::Corner>(v)); })
        .Property("startAxis", [](const GridLayoutGroup& g) { return static_cast<int>(g.startAxis()); },
                  [](GridLayoutGroup& g, int v) { g.SetStartAxis(static_cast<GridLayoutGroup::Axis>(v)); })
        .Property("cellSize", &GridLayoutGroup::cellSize, &GridLayoutGroup::SetCellSize)
        .Property("spacing", &GridLayoutGroup::spacing, &GridLayoutGroup::SetSpacing)
        .Property("constraint", [](const GridLayoutGroup& g) { return static_cast<int>(g.constraint()); },
                  [](GridLayoutGroup& g, int v) { g.SetConstraint(static_cast<GridLayoutGroup::Constraint>(v)); })
        .Property("constraintCount", &GridLayoutGroup::constraintCount, &GridLayoutGroup::SetConstraintCount);

    using HV = HorizontalOrVerticalLayoutGroup;
    // Holds everything the horizontal and the vertical group have in common. Each pair of Width
    // and Height flags is two independent properties, so a script can control or expand one axis
    // and leave the other alone. Every write goes through a setter instead of a bound field, which
    // gives the engine the chance to ask for the layout pass.
    Class<HV>("HorizontalOrVerticalLayoutGroup")
        .Base<LayoutGroup>()
        .Property("spacing", &HV::spacing, &HV::SetSpacing)
        .Property("childControlWidth", &HV::childControlWidth, &HV::SetChildControlWidth)
        .Property("childControlHeight", &HV::childControlHeight, &HV::SetChildControlHeight)
        .Property("childForceExpandWidth", &HV::childForceExpandWidth, &HV::SetChildForceExpandWidth)
        .Property("childForceExpandHeight", &HV::childForceExpandHeight, &HV::SetChildForceExpandHeight)
        .Property("reverseArrangement", &HV::reverseArrangement, &HV::SetReverseArrangement);
    // Adds no members of its own; spacing and the child flags come from HV, padding and alignment
    // from LayoutGroup above it. The binding gives scripts the concrete type under its own name.
    Class<HorizontalLayoutGroup>("HorizontalLayoutGroup").Base<HV>();
    // Same pattern as the horizontal group: a member needed by both belongs in the HV binding, not
    // here.
    Class<VerticalLayoutGroup>("VerticalLayoutGroup").Base<HV>();

    // Both axes use the one FitMode enum but are stored apart, so horizontalFit = 2 with
    // verticalFit = 0 fits the width to the preferred size and leaves the height unconstrained. As
    // with the grid's enums, the lambdas only cast.
    Class<ContentSizeFitter>("ContentSizeFitter")
        .Base<Component>()
        .Property("horizontalFit", [](const ContentSizeFitter& f) { return static_cast<int>(f.horizontalFit()); },
                  [](ContentSizeFitter& f, int v) { f.SetHorizontalFit(static_cast<ContentSizeFitter::FitMode>(v)); })
        .Property("verticalFit", [](const ContentSizeFitter& f) { return static_cast<int>(f.verticalFit()); },
                  [](ContentSizeFitter& f, int v) { f.SetVerticalFit(static_cast<ContentSizeFitter::FitMode>(v)); })
        .Method<&ContentSizeFitter::SetLayoutHorizontal>("SetLayoutHorizontal")
        .Method<&ContentSizeFitter::SetLayoutVertical>("SetLayoutVertical");

    // aspectMode and aspectRatio are separate writes, each through its own setter. Fit takes a
    // width and a height as plain arguments, so a script can call it with numbers of its own
    // choosing.
    Class<AspectRatioFitter>("AspectRatioFitter")
        .Base<Component>()
        .Property("aspectMode", [](const AspectRatioFitter& f) { return static_cast<int>(f.aspectMode()); },
                  [](AspectRatioFitter& f, int v) { f.SetAspectMode(static_cast<AspectRatioFitter::AspectMode>(v)); })
        .Property("aspectRatio", &AspectRatioFitter::aspectRatio, &AspectRatioFitter::SetAspectRatio)
        .Method<&AspectRatioFitter::Fit>("Fit")
        .Params("width, height")
        .Method<&AspectRatioFitter::SetLayoutHorizontal>("SetLayoutHorizontal")
        .Method<&AspectRatioFitter::SetLayoutVertical>("SetLayoutVertical");

    using LE = LayoutElementOverride;
    // The script name differs from the C++ one: CS.LayoutElement is the engine's
    // LayoutElementOverride, so search for the latter when following a call into the engine.
    Class<LE>("LayoutElement")
        .Base<Component>()
        .Property("minWidth", &LE::minWidth, &LE::SetMinWidth)
        .Property("minHeight", &LE::minHeight, &LE::SetMinHeight)
        .Property("preferredWidth", &LE::preferredWidth, &LE::SetPreferredWidth)
        .Property("preferredHeight", &LE::preferredHeight, &LE::SetPreferredHeight)
        .Property("flexibleWidth", &LE::flexibleWidth, &LE::SetFlexibleWidth)
        .Property("flexibleHeight", &LE::flexibleHeight, &LE::SetFlexibleHeight)
        .Property("ignoreLayout", &LE::ignoreLayout, &LE::SetIgnoreLayout);

    // The class is bound for this one static; no constructor or instance member is offered. The
    // lambda takes a pointer because a script may pass nothing or a dead object, while the engine
    // function takes a reference.
    Class<LayoutRebuilder>("LayoutRebuilder").Static("ForceRebuildLayoutImmediate", [](RectNode* rect) {
        // Has to come before the dereference below, since forming a reference from a null pointer
        // is undefined behaviour. The exception names the function so the script's author can find
        // the call.
        if (!rect) throw std::invalid_argument("ForceRebuildLayoutImmediate: the rect is absent or destroyed");
        LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
    }).Params("rect!");
}

}  // namespace ardel::lua
