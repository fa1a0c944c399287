// The scene classes of the visual helpers. Fields:
//   Gradient2, Gradient   "topColor" (colour, "#ffffff"), "bottomColor" (colour, "#000000");
//                         colours as the engine's colour form: "#rrggbb", "#rrggbbaa" or [r, g, b, a] in 0..1
//   UICanHideInputField   the InputField's fields
//   PageView              "smooting" (4), "sensitivity" (0)
//   ButtonEffect          "label" (text, "")
#include "engine/base/math_json.h"
#include "engine/scene/component_registry.h"
#include "engine/ui/input_field.h"
#include "ui/visual/button_effect.h"
#include "ui/visual/gradient.h"
#include "ui/visual/page_view.h"
#include "ui/visual/ui_can_hide_input_field.h"

namespace ardel {

namespace {
template <class T>
void GradientFields(engine::ComponentRegistry::Builder<T>& b) {
    b.template Property<engine::Color>(
         "topColor", [](const T& g) { return engine::ToColor(g.topColor); },
         [](T& g, const engine::Color& c) {
             g.topColor = engine::ToColor32(c);
             g.Refresh();
         })
        .template Property<engine::Color>(
            "bottomColor", [](const T& g) { return engine::ToColor(g.bottomColor); },
            [](T& g, const engine::Color& c) {
                g.bottomColor = engine::ToColor32(c);
                g.Refresh();
            });
}
}  // namespace

void RegisterVisualHelperClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& registry = engine::ComponentRegistry::Instance();
    auto g2 = registry.Register<ui::Gradient2>("Gradient2");
    GradientFields(g2);
    auto g = registry.Register<ui::Gradient>("Gradient");
    GradientFields(g);
    registry.Register<ui::UICanHideInputField>("UICanHideInputField").Base<engine::InputField>();
    registry.Register<ui::PageView>("PageView")
        .Field("smooting", &ui::PageView::smooting)
        .Field("sensitivity", &ui::PageView::sensitivity);
    registry.Register<ui::ButtonEffect>("ButtonEffect").Field("label", &ui::ButtonEffect::label);
}

}  // namespace ardel
