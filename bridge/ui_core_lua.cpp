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

// Each chain registers one C++ class under its script name, and a Params call names the arguments
// of the Method just before it, so the two must stay adjacent when entries are moved. Properties
// given one accessor have a getter and no setter.
void RegisterUiCoreBindings() {
    // SetParent is bound twice. The form with one argument passes false for worldPositionStays, so
    // a script that wants the world position kept has to pass true as the second argument. Each
    // form carries its own Params, which keeps the two apart by their argument lists. childCount
    // is converted to double before it is handed over.
    Class<Transform>("Transform")
        .Base<Component>()
        .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
        .Property("position", &Transform::position, &Transform::SetPosition)
        .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
        .Property("parent", &Transform::parent)
        .Property("childCount", [](const Transform& t) { return static_cast<double>(t.childCount()); })
        .Method("GetChild", [](const Transform& t, int index) {
            // GetChild takes an unsigned index, so a negative one has to be caught before the
            // cast: -1 would turn into the largest size_t value. It yields null instead; an index
            // past the last child is left to Transform::GetChild.
            return index < 0 ? static_cast<Transform*>(nullptr) : t.GetChild(static_cast<std::size_t>(index));
        })
        .Params("index")
        .Method("SetParent", [](Transform& t, Transform* parent) { t.SetParent(parent, false); })
        .Params("parent")
        .Method<&Transform::SetParent>("SetParent")
        .Params("parent, worldPositionStays")
        .Method<&Transform::TransformPoint>("TransformPoint")
        .Params("p")
        .Method<&Transform::InverseTransformPoint>("InverseTransformPoint")
        .Params("p")
        .Method<&Transform::GetSiblingIndex>("GetSiblingIndex")
        .Method<&Transform::SetSiblingIndex>("SetSiblingIndex")
        .Params("index")
        .Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling")
        .Method<&Transform::SetAsLastSibling>("SetAsLastSibling");

    // Names Transform as its base, which is registered just above. The layout values go through
    // the RectNode setters, while rect and drivenProperties can only be read.
    Class<RectNode>("RectNode")
        .Base<Transform>()
        .Property("anchorMin", &RectNode::anchorMin, &RectNode::SetAnchorMin)
        .Property("anchorMax", &RectNode::anchorMax, &RectNode::SetAnchorMax)
        .Property("pivot", &RectNode::pivot, &RectNode::SetPivot)
        .Property("anchoredPosition", &RectNode::anchoredPosition, &RectNode::SetAnchoredPosition)
        .Property("sizeDelta", &RectNode::sizeDelta, &RectNode::SetSizeDelta)
        .Property("rect", &RectNode::rect)
        .Property("drivenProperties", [](const RectNode& r) { return static_cast<double>(r.drivenProperties()); })
        // axis: 0 horizontal, 1 vertical
        .Method("SetSizeWithCurrentAnchors", [](RectNode& r, int axis, float size) {
            // A static_cast to an enum checks nothing, so the range test has to come first: 2
            // throws here instead of reaching RectNode as an Axis that does not exist.
            if (axis != 0 && axis != 1) throw std::invalid_argument("axis is 0 (horizontal) or 1 (vertical)");
            r.SetSizeWithCurrentAnchors(static_cast<RectNode::Axis>(axis), size);
        })
        .Params("axis, size")
        // edge: 0 left, 1 right, 2 top, 3 bottom
        .Method("SetInsetAndSizeFromParentEdge", [](RectNode& r, int edge, float inset, float size) {
            // The four edges are numbered without gaps, so a range test is enough: -1 and 4 throw,
            // 0 to 3 are cast. A new edge would need this bound, the message and the comment above
            // changed together.
            if (edge < 0 || edge > 3) throw std::invalid_argument("edge is 0 (left), 1 (right), 2 (top) or 3 (bottom)");
            r.SetInsetAndSizeFromParentEdge(static_cast<RectNode::Edge>(edge), inset, size);
        })
        .Params("edge, inset, size")
        // A table of four Vector3: bottom-left, top-left, top-right, bottom-right.
        .Method("GetWorldCorners", [](const RectNode& r) {
            // Kept in a local so that begin and end below come from the same container.
            const auto c = r.GetWorldCorners();
            // The copy into a vector keeps the corner order, so the first entry is the bottom-left
            // corner. Scripts get values: changing an entry does not move the node.
            return std::vector<Vector3>(c.begin(), c.end());
        })
        .Method("GetLocalCorners", [](const RectNode& r) {
            // Same shape and same copying as GetWorldCorners, from the node's local corners.
            const auto c = r.GetLocalCorners();
            return std::vector<Vector3>(c.begin(), c.end());
        })
        .Method<&RectNode::ContainsWorldPoint>("ContainsWorldPoint")
        .Params("p");

    // sortingOrder is bound as the data member itself, so no setter runs when it is used; if a
    // change of order ever has to trigger work, it must become a Property, as scaleFactor is with
    // SetScaleFactor.
    Class<Canvas>("Canvas")
        .Base<Component>()
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::SetScaleFactor)
        .Property("isRootCanvas", &Canvas::isRootCanvas)
        .Method<&Canvas::ScreenPointToLocal>("ScreenPointToLocal")
        .Params("node, screen");
    // uiScaleMode crosses as a plain int in both directions, while the other three are bound
    // straight to their members.
    Class<CanvasScaler>("CanvasScaler")
        .Base<Component>()
        .Property("uiScaleMode", [](const CanvasScaler& s) { return static_cast<int>(s.uiScaleMode); },
                  [](CanvasScaler& s, int m) {
                      // Checked before the assignment, so a rejected value such as 2 leaves the
                      // scaler in the mode it had.
                      if (m != 0 && m != 1) throw std::invalid_argument("uiScaleMode is 0 (constant) or 1 (with screen size)");
                      s.uiScaleMode = static_cast<CanvasScaler::ScaleMode>(m);
                  })
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    // color, raycastTarget and material are written through setters, not as bare fields, so
    // Graphic sees each change. The material setter takes its own shared_ptr and moves it on, so
    // the graphic is handed shared ownership. canvas, depth and rectNode are read-only.
    Class<Graphic>("Graphic")
        .Base<Component>()
        .Property("color", &Graphic::color, &Graphic::SetColor)
        .Property("raycastTarget", &Graphic::raycastTarget, &Graphic::SetRaycastTarget)
        .Property("material", &Graphic::material,
                  [](Graphic& g, std::shared_ptr<Material> m) { g.SetMaterial(std::move(m)); })
        .Property("canvas", &Graphic::canvas)
        .Property("depth", &Graphic::depth)
        .Property("rectNode", &Graphic::rectNode)
        .Method<&Graphic::SetAllDirty>("SetAllDirty")
        .Method<&Graphic::SetVerticesDirty>("SetVerticesDirty")
        .Method<&Graphic::SetMaterialDirty>("SetMaterialDirty")
        .Method<&Graphic::SetLayoutDirty>("SetLayoutDirty")
        .Method<&Graphic::Raycast>("Raycast")
        .Params("screen");

    // Engine only serves as the C++ type behind the name: the entries are static, so scripts need
    // no Screen object. Width and height ask the current engine at each read and so follow a
    // change of size. sleepTimeout does not go through the engine; its getter and setter share the
    // one value behind SleepTimeoutSetting().
    Class<Engine>("Screen")
        .StaticProperty("sleepTimeout", [] { return SleepTimeoutSetting(); }, [](int v) { SleepTimeoutSetting() = v; })
        .StaticProperty("width", [] { return Engine::Current().screenWidth(); })
        .StaticProperty("height", [] { return Engine::Current().screenHeight(); });
}

}  // namespace ardel::lua
