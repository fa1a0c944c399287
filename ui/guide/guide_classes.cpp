// The scene class of the guide mask. Fields (besides Graphic's "color" and
// "raycastTarget"):
//   GuideHighlightMask "arrow": the target, a path relative to the mask's
//                      object ("../Panel/Button"; "" none, the default);
//                      "center" [x, y], default [0, 0]; "size" [x, y],
//                      default [100, 100]: the target placement last seen.
#include <string>

#include "engine/base/math_json.h"
#include "engine/scene/component_registry.h"
#include "engine/ui/graphic.h"
#include "ui/guide/guide_highlight_mask.h"

namespace ardel {

void RegisterGuideClasses() {
    static bool done = false;  // the fields would be added twice
    if (done) return;
    done = true;
    using ui::GuideHighlightMask;
    engine::ComponentRegistry::Instance()
        .Register<GuideHighlightMask>("GuideHighlightMask")
        .Base<engine::Graphic>()
        .Property<std::string>("arrow", [](const GuideHighlightMask& m) { return m.arrow.path(); },
                               [](GuideHighlightMask& m, std::string path) {
                                   m.arrow.SetPath(std::move(path));
                                   m.SetVerticesDirty();
                               })
        .Field("center", &GuideHighlightMask::center)
        .Field("size", &GuideHighlightMask::size);
}

}  // namespace ardel
