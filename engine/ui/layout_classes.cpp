/*
 * Publishes the UI layout components to the shared component registry, so that code holding only a
 * class name and a property name can read and write their settings. Each class is entered under a
 * string name with a chain of properties, and each property pairs a getter lambda with a setter
 * lambda. Reads and writes go through the component's own public accessors, so no layout state is
 * kept here. Classes that share settings name a base instead of listing them again, and each base
 * is registered ahead of the classes that name it. The whole table is built on the first call to
 * the one function, and later calls leave the registry alone.
 */
#include "engine/ui/layout_classes.h"

#include "engine/base/math_json.h"
#include "engine/scene/component_registry.h"
#include "engine/ui/aspect_ratio_fitter.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/horizontal_vertical_layout_group.h"
#include "engine/ui/layout_element_override.h"

namespace ardel::engine {

// Enums travel as their numbers; the setters refuse numbers out of range.
void RegisterUiLayoutClasses() {
    // The initialiser of a function-local static runs once, even when several threads make the
    // first call together, so repeated calls can't register a class twice. If a registration
    // throws, the static stays uninitialised and the next call runs the whole list again from the
    // top.
    static const bool once = [] {
        auto& r = ComponentRegistry::Instance();
        // Holds what the groups have in common, so padding and alignment are declared here and not
        // in the groups below. Padding is four separate floats, which lets one side be set without
        // touching the others.
        r.Register<LayoutGroup>("LayoutGroup")
            .Abstract()
            .Property<float>("paddingLeft", [](const LayoutGroup& g) { return g.paddingLeft(); },
                             [](LayoutGroup& g, float v) { g.SetPaddingLeft(v); })
            .Property<float>("paddingRight", [](const LayoutGroup& g) { return g.paddingRight(); },
                             [](LayoutGroup& g, float v) { g.SetPaddingRight(v); })
            .Property<float>("paddingTop", [](const LayoutGroup& g) { return g.paddingTop(); },
                             [](LayoutGroup& g, float v) { g.SetPaddingTop(v); })
            .Property<float>("paddingBottom", [](const LayoutGroup& g) { return g.paddingBottom(); },
                             [](LayoutGroup& g, float v) { g.SetPaddingBottom(v); })
            .Property<int>("childAlignment", [](const LayoutGroup& g) { return static_cast<int>(g.childAlignment()); },
                           [](LayoutGroup& g, int v) { g.SetChildAlignment(static_cast<TextAnchor>(v)); });
        // An enum setter casts the incoming int with no check of its own: 2 for startCorner
        // reaches SetStartCorner as static_cast<Corner>(2), and the getter casts back to 2.
        // Renumbering an enumerator therefore changes what an existing number selects.
        r.Register<GridLayoutGroup>("GridLayoutGroup")
            .Base<LayoutGroup>()
            .Property<int>("startCorner", [](const GridLayoutGroup& g) { return static_cast<int>(g.startCorner()); },
                           [](GridLayoutGroup& g, int v) { g.SetStartCorner(static_cast<GridLayoutGroup::Corner>(v)); })
            .Property<int>("startAxis", [](const GridLayoutGroup& g) { return static_cast<int>(g.startAxis()); },
                           [](GridLayoutGroup& g, int v) { g.SetStartAxis(static_cast<GridLayoutGroup::Axis>(v)); })
            .Property<Vector2>("cellSize", [](const GridLayoutGroup& g) { return g.cellSize(); },
                               [](GridLayoutGroup& g, Vector2 v) { g.SetCellSize(v); })
            .Property<Vector2>("spacing", [](const GridLayoutGroup& g) { return g.spacing(); },
                               [](GridLayoutGroup& g, Vector2 v) { g.SetSpacing(v); })
            .Property<int>("constraint", [](const GridLayoutGroup& g) { return static_cast<int>(g.constraint()); },
                           [](GridLayoutGroup& g, int v) { g.SetConstraint(static_cast<GridLayoutGroup::Constraint>(v)); })
            .Property<int>("constraintCount", [](const GridLayoutGroup& g) { return g.constraintCount(); },
                           [](GridLayoutGroup& g, int v) { g.SetConstraintCount(v); });
        using HV = HorizontalOrVerticalLayoutGroup;
        // "spacing" is one float here but a Vector2 in the grid, which is why each declares its
        // own and LayoutGroup has none.
        r.Register<HV>("HorizontalOrVerticalLayoutGroup")
            .Abstract()
            .Base<LayoutGroup>()
            .Property<float>("spacing", [](const HV& g) { return g.spacing(); }, [](HV& g, float v) { g.SetSpacing(v); })
            .Property<bool>("childControlWidth", [](const HV& g) { return g.childControlWidth(); },
                            [](HV& g, bool v) { g.SetChildControlWidth(v); })
            .Property<bool>("childControlHeight", [](const HV& g) { return g.childControlHeight(); },
                            [](HV& g, bool v) { g.SetChildControlHeight(v); })
            .Property<bool>("childForceExpandWidth", [](const HV& g) { return g.childForceExpandWidth(); },
                            [](HV& g, bool v) { g.SetChildForceExpandWidth(v); })
            .Property<bool>("childForceExpandHeight", [](const HV& g) { return g.childForceExpandHeight(); },
                            [](HV& g, bool v) { g.SetChildForceExpandHeight(v); })
            .Property<bool>("reverseArrangement", [](const HV& g) { return g.reverseArrangement(); },
                            [](HV& g, bool v) { g.SetReverseArrangement(v); });
        // Adds no properties of its own: spacing and the child flags come from HV, padding and
        // alignment from LayoutGroup through it.
        r.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup").Base<HV>();
        r.Register<VerticalLayoutGroup>("VerticalLayoutGroup").Base<HV>();
        // The fitters name no base, so the padding and alignment properties of the groups don't
        // apply to them.
        r.Register<ContentSizeFitter>("ContentSizeFitter")
            .Property<int>("horizontalFit", [](const ContentSizeFitter& f) { return static_cast<int>(f.horizontalFit()); },
                           [](ContentSizeFitter& f, int v) { f.SetHorizontalFit(static_cast<ContentSizeFitter::FitMode>(v)); })
            .Property<int>("verticalFit", [](const ContentSizeFitter& f) { return static_cast<int>(f.verticalFit()); },
                           [](ContentSizeFitter& f, int v) { f.SetVerticalFit(static_cast<ContentSizeFitter::FitMode>(v)); });
        r.Register<AspectRatioFitter>("AspectRatioFitter")
            .Property<int>("aspectMode", [](const AspectRatioFitter& f) { return static_cast<int>(f.aspectMode()); },
                           [](AspectRatioFitter& f, int v) { f.SetAspectMode(static_cast<AspectRatioFitter::AspectMode>(v)); })
            .Property<float>("aspectRatio", [](const AspectRatioFitter& f) { return f.aspectRatio(); },
                             [](AspectRatioFitter& f, float v) { f.SetAspectRatio(v); });
        using LE = LayoutElementOverride;
        // The registered name differs from the C++ class: "LayoutElement" here means
        // LayoutElementOverride, not the LayoutElement interface of the layout protocol. Renaming
        // the C++ class leaves the string, and data that uses it, unaffected. Sizes pass through
        // as plain floats with no clamping at this level, so a -1, which the protocol reads as "no
        // opinion" for preferred and flexible sizes, reaches the setter unchanged.
        r.Register<LE>("LayoutElement")
            .Property<float>("minWidth", [](const LE& e) { return e.minWidth(); }, [](LE& e, float v) { e.SetMinWidth(v); })
            .Property<float>("minHeight", [](const LE& e) { return e.minHeight(); }, [](LE& e, float v) { e.SetMinHeight(v); })
            .Property<float>("preferredWidth", [](const LE& e) { return e.preferredWidth(); },
                             [](LE& e, float v) { e.SetPreferredWidth(v); })
            .Property<float>("preferredHeight", [](const LE& e) { return e.preferredHeight(); },
                             [](LE& e, float v) { e.SetPreferredHeight(v); })
            .Property<float>("flexibleWidth", [](const LE& e) { return e.flexibleWidth(); },
                             [](LE& e, float v) { e.SetFlexibleWidth(v); })
            .Property<float>("flexibleHeight", [](const LE& e) { return e.flexibleHeight(); },
                             [](LE& e, float v) { e.SetFlexibleHeight(v); })
            .Property<bool>("ignoreLayout", [](const LE& e) { return e.ignoreLayout(); },
                            [](LE& e, bool v) { e.SetIgnoreLayout(v); });
        // The value carries no meaning; it only gives the static something to be initialised with,
        // and the cast to void below keeps the variable from being reported as unused.
        return true;
    }();
    (void)once;
}

}  // namespace ardel::engine
