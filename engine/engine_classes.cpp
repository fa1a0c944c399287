#include "engine/engine_classes.h"

#include "engine/anim/animation.h"
#include "engine/audio/audio_classes.h"
#include "engine/base/math_json.h"
#include "engine/physics/physics_classes.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/layout_classes.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/ui_text.h"
#include "engine/ui/ui_widgets.h"
#include "engine/ui/ui_visual_classes.h"

namespace ardel::engine {

void RegisterEngineClasses() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<Transform>("Transform")
        .Property<Vector3>("localPosition", [](const Transform& t) { return t.localPosition(); },
                           [](Transform& t, Vector3 v) { t.SetLocalPosition(v); })
        .Property<Vector3>("localEulerAngles", [](const Transform& t) { return t.localEulerAngles(); },
                           [](Transform& t, Vector3 v) { t.SetLocalEulerAngles(v); })
        .Property<Vector3>("localScale", [](const Transform& t) { return t.localScale(); },
                           [](Transform& t, Vector3 v) { t.SetLocalScale(v); });
    registry.Register<RectNode>("RectNode")
        .Base<Transform>()
        .Property<Vector2>("anchorMin", [](const RectNode& r) { return r.anchorMin(); },
                           [](RectNode& r, Vector2 v) { r.SetAnchorMin(v); })
        .Property<Vector2>("anchorMax", [](const RectNode& r) { return r.anchorMax(); },
                           [](RectNode& r, Vector2 v) { r.SetAnchorMax(v); })
        .Property<Vector2>("pivot", [](const RectNode& r) { return r.pivot(); }, [](RectNode& r, Vector2 v) { r.SetPivot(v); })
        .Property<Vector2>("anchoredPosition", [](const RectNode& r) { return r.anchoredPosition(); },
                           [](RectNode& r, Vector2 v) { r.SetAnchoredPosition(v); })
        .Property<Vector2>("sizeDelta", [](const RectNode& r) { return r.sizeDelta(); },
                           [](RectNode& r, Vector2 v) { r.SetSizeDelta(v); });
    registry.Register<Canvas>("Canvas").Field("sortingOrder", &Canvas::sortingOrder);
    registry.Register<CanvasScaler>("CanvasScaler")
        .Property<int>("uiScaleMode", [](const CanvasScaler& s) { return static_cast<int>(s.uiScaleMode); },
                       [](CanvasScaler& s, int m) {
                           if (m != 0 && m != 1) throw std::out_of_range("uiScaleMode is 0 (constant) or 1 (with screen size)");
                           s.uiScaleMode = static_cast<CanvasScaler::ScaleMode>(m);
                       })
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    registry.Register<Graphic>("Graphic")
        .Abstract()
        .Property<Color>("color", [](const Graphic& g) { return g.color(); }, [](Graphic& g, Color c) { g.SetColor(c); })
        .Property<bool>("raycastTarget", [](const Graphic& g) { return g.raycastTarget(); },
                        [](Graphic& g, bool on) { g.SetRaycastTarget(on); });
    RegisterUiVisualClasses();
    RegisterAnimationClasses();
    RegisterPhysicsClasses();
    RegisterUiWidgetClasses();
    // Buttons and toggles swap the sprites of the images they target.
    Selectable::RegisterSpriteTarget(
        "Image", [](const Graphic& g) { return static_cast<const Image&>(g).sprite(); },
        [](Graphic& g, const std::shared_ptr<Sprite>& s) { static_cast<Image&>(g).SetSprite(s); });
    RegisterUiLayoutClasses();
    RegisterAudioClasses();
}

}  // namespace ardel::engine
