// Script bindings of the scene's geometry: CS.Transform, CS.RectNode,
// CS.Canvas, CS.CanvasScaler and CS.Graphic (the values they take are bound
// in values_lua.cpp).
#include <memory>

#include "bridge/binding.h"
#include "bridge/system_lua.h"
#include "bridge/ui_core_lua.h"
#include "engine/scene/engine.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_node.h"

namespace ardel::lua {

using namespace engine;

void RegisterUiCoreBindings() {
    Class<Transform>("Transform")
        .Base<Component>()
        .Property("localPosition", [](const Transform& t) { return t.localPosition(); },
                  [](Transform& t, const Vector3& v) { t.SetLocalPosition(v); })
        .Property("position", [](const Transform& t) { return t.position(); },
                  [](Transform& t, const Vector3& v) { t.SetPosition(v); })
        .Property("localRotation", [](const Transform& t) { return t.localRotation(); },
                  [](Transform& t, const Quaternion& q) { t.SetLocalRotation(q); })
        .Property("localEulerAngles", [](const Transform& t) { return t.localEulerAngles(); },
                  [](Transform& t, const Vector3& v) { t.SetLocalEulerAngles(v); })
        .Property("localScale", [](const Transform& t) { return t.localScale(); },
                  [](Transform& t, const Vector3& v) { t.SetLocalScale(v); })
        .Property("parent", [](const Transform& t) { return t.parent(); })
        .Property("childCount", [](const Transform& t) { return static_cast<double>(t.childCount()); })
        .Method("GetChild", [](const Transform& t, int index) {
            return index < 0 ? static_cast<Transform*>(nullptr) : t.GetChild(static_cast<std::size_t>(index));
        })
        .Params("index")
        .Method("SetParent", [](Transform& t, Transform* parent) { t.SetParent(parent, false); })
        .Params("parent")
        .Method("SetParent", [](Transform& t, Transform* parent, bool worldPositionStays) {
            t.SetParent(parent, worldPositionStays);
        })
        .Params("parent, worldPositionStays")
        .Method("TransformPoint", [](const Transform& t, const Vector3& p) { return t.TransformPoint(p); })
        .Params("p")
        .Method("InverseTransformPoint", [](const Transform& t, const Vector3& p) { return t.InverseTransformPoint(p); })
        .Params("p")
        .Method("GetSiblingIndex", [](const Transform& t) { return t.GetSiblingIndex(); })
        .Method("SetSiblingIndex", [](Transform& t, int index) { t.SetSiblingIndex(index); })
        .Params("index")
        .Method("SetAsFirstSibling", [](Transform& t) { t.SetAsFirstSibling(); })
        .Method("SetAsLastSibling", [](Transform& t) { t.SetAsLastSibling(); });

    Class<RectNode>("RectNode")
        .Base<Transform>()
        .Property("anchorMin", [](const RectNode& r) { return r.anchorMin(); },
                  [](RectNode& r, const Vector2& v) { r.SetAnchorMin(v); })
        .Property("anchorMax", [](const RectNode& r) { return r.anchorMax(); },
                  [](RectNode& r, const Vector2& v) { r.SetAnchorMax(v); })
        .Property("pivot", [](const RectNode& r) { return r.pivot(); }, [](RectNode& r, const Vector2& v) { r.SetPivot(v); })
        .Property("anchoredPosition", [](const RectNode& r) { return r.anchoredPosition(); },
                  [](RectNode& r, const Vector2& v) { r.SetAnchoredPosition(v); })
        .Property("sizeDelta", [](const RectNode& r) { return r.sizeDelta(); },
                  [](RectNode& r, const Vector2& v) { r.SetSizeDelta(v); })
        .Property("rect", [](const RectNode& r) { return r.rect(); })
        .Property("drivenProperties", [](const RectNode& r) { return static_cast<double>(r.drivenProperties()); })
        // axis: 0 horizontal, 1 vertical
        .Method("SetSizeWithCurrentAnchors", [](RectNode& r, int axis, float size) {
            if (axis != 0 && axis != 1) throw std::invalid_argument("axis is 0 (horizontal) or 1 (vertical)");
            r.SetSizeWithCurrentAnchors(static_cast<RectNode::Axis>(axis), size);
        })
        .Params("axis, size")
        // edge: 0 left, 1 right, 2 top, 3 bottom
        .Method("SetInsetAndSizeFromParentEdge", [](RectNode& r, int edge, float inset, float size) {
            if (edge < 0 || edge > 3) throw std::invalid_argument("edge is 0 (left), 1 (right), 2 (top) or 3 (bottom)");
            r.SetInsetAndSizeFromParentEdge(static_cast<RectNode::Edge>(edge), inset, size);
        })
        .Params("edge, inset, size")
        // A table of four Vector3: bottom-left, top-left, top-right, bottom-right.
        .Method("GetWorldCorners", [](const RectNode& r) {
            const auto c = r.GetWorldCorners();
            return std::vector<Vector3>(c.begin(), c.end());
        })
        .Method("GetLocalCorners", [](const RectNode& r) {
            const auto c = r.GetLocalCorners();
            return std::vector<Vector3>(c.begin(), c.end());
        })
        .Method("ContainsWorldPoint", [](const RectNode& r, const Vector3& p) { return r.ContainsWorldPoint(p); })
        .Params("p");

    Class<Canvas>("Canvas")
        .Base<Component>()
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Property("scaleFactor", [](const Canvas& c) { return c.scaleFactor(); },
                  [](Canvas& c, float f) { c.SetScaleFactor(f); })
        .Property("isRootCanvas", [](const Canvas& c) { return c.isRootCanvas(); })
        .Method("ScreenPointToLocal", [](const Canvas& c, const RectNode& node, const Vector2& screen) {
            return c.ScreenPointToLocal(node, screen);
        })
        .Params("node, screen");
    Class<CanvasScaler>("CanvasScaler")
        .Base<Component>()
        .Property("uiScaleMode", [](const CanvasScaler& s) { return static_cast<int>(s.uiScaleMode); },
                  [](CanvasScaler& s, int m) {
                      if (m != 0 && m != 1) throw std::invalid_argument("uiScaleMode is 0 (constant) or 1 (with screen size)");
                      s.uiScaleMode = static_cast<CanvasScaler::ScaleMode>(m);
                  })
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    Class<Graphic>("Graphic")
        .Base<Component>()
        .Property("color", [](const Graphic& g) { return g.color(); }, [](Graphic& g, const Color& c) { g.SetColor(c); })
        .Property("raycastTarget", [](const Graphic& g) { return g.raycastTarget(); },
                  [](Graphic& g, bool on) { g.SetRaycastTarget(on); })
        .Property("material", [](const Graphic& g) { return g.material(); },
                  [](Graphic& g, std::shared_ptr<Material> m) { g.SetMaterial(std::move(m)); })
        .Property("canvas", [](const Graphic& g) { return g.canvas(); })
        .Property("depth", [](const Graphic& g) { return g.depth(); })
        .Property("rectNode", [](const Graphic& g) { return g.rectNode(); })
        .Method("SetAllDirty", [](Graphic& g) { g.SetAllDirty(); })
        .Method("SetVerticesDirty", [](Graphic& g) { g.SetVerticesDirty(); })
        .Method("SetMaterialDirty", [](Graphic& g) { g.SetMaterialDirty(); })
        .Method("SetLayoutDirty", [](Graphic& g) { g.SetLayoutDirty(); })
        .Method("Raycast", [](const Graphic& g, const Vector2& screen) { return g.Raycast(screen); })
        .Params("screen");

    Class<Engine>("Screen")
        .StaticProperty("sleepTimeout", [] { return SleepTimeoutSetting(); }, [](int v) { SleepTimeoutSetting() = v; })
        .StaticProperty("width", [] { return Engine::Current().screenWidth(); })
        .StaticProperty("height", [] { return Engine::Current().screenHeight(); });
}

}  // namespace ardel::lua
