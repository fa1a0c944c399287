/*
 * Two kinds of lookup below a scene object meet here. The UIExtent functions go through NodeAt,
 * which throws when the object or path is absent, and then hand the node to UIEventListener::Get.
 * The SceneNodeExt finders return nullptr instead, and their component versions build on FindGO or
 * FindGOInChild. DestroyAllChild stands apart and empties an object of its children.
 */
#include "ui/listeners/scene_node_ext.h"

#include <stdexcept>

#include "engine/scene/engine.h"
#include "engine/scene/transform.h"

namespace ardel::Kiv {

// `operation` only opens the error text, so the message names the call the script made. The result
// is never null, which lets callers use it unchecked.
engine::SceneObject* UIExtent::NodeAt(engine::SceneObject* go, std::string_view path, const char* operation) {
    if (!go || go->destroyed()) throw std::runtime_error(std::string(operation) + ": the scene object is absent");
    engine::SceneObject* node = go->Find(path);
    if (!node) {
        throw std::runtime_error(std::string(operation) + ": no object at '" + std::string(path) + "' under '" +
                                 go->name() + "'");
    }
    return node;
}

UIEventListener* UIExtent::GetUIListener(engine::SceneObject* go, std::string_view path) {
    return GetUIListener(go, path, -1);
}

UIEventListener* UIExtent::GetUIListener(engine::SceneObject* go, std::string_view path, std::int32_t index) {
    engine::SceneObject* node = NodeAt(go, path, "GetUIListener");
    // With -1 the listener's m_index stays as an earlier call left it; any other value, negative
    // ones included, is stored.
    return index == -1 ? UIEventListener::Get(node) : UIEventListener::Get(node, index);
}

UIEventListener* UIExtent::GetUIListener(engine::SceneObject* go, std::string_view path, const std::string& name) {
    engine::SceneObject* node = NodeAt(go, path, "GetUIListener");
    return name.empty() ? UIEventListener::Get(node) : UIEventListener::Get(node, name);
}

void SceneNodeExt::DestroyAllChild(engine::SceneObject* parent) {
    if (!parent || parent->destroyed()) return;
    // The bound limits the work of one call: of 10500 children, 10001 go and 499 stay.
    for (int i = 0; i < kMaxDestroyedChildren; ++i) {
        if (parent->childCount() == 0) return;
        engine::SceneObject* child = parent->GetChild(0);
        // Detached first, so the count drops now and the next child comes first.
        child->transform().SetParent(nullptr, true);
        parent->engine().Destroy(child);
    }
}

engine::SceneObject* SceneNodeExt::FindGO(engine::SceneObject* go, std::string_view path) {
    if (!go || go->destroyed()) return nullptr;
    // The object's own name wins over a child of the same name. Only the whole path is compared,
    // so "a/b" on an object named "a" still starts among its children.
    if (path.empty() || path == go->name()) return go;
    return go->Find(path);
}

engine::SceneObject* SceneNodeExt::FindGOInChild(engine::SceneObject* go, std::string_view name) {
    if (!go || go->destroyed()) return nullptr;
    if (name.empty() || name == go->name()) return go;
    for (engine::SceneObject* child : go->children()) {
        // A deep match in an earlier child beats a direct child further on. A destroyed child ends
        // its branch, since the recursive call returns nullptr for it.
        if (engine::SceneObject* found = FindGOInChild(child, name)) return found;
    }
    return nullptr;
}

engine::Component* SceneNodeExt::FindComp(engine::SceneObject* go, std::string_view path,
                                          const engine::ComponentClass& type) {
    engine::SceneObject* node = FindGO(go, path);
    return node ? node->GetComponent(type) : nullptr;
}

engine::Component* SceneNodeExt::FindCompInChild(engine::SceneObject* go, std::string_view name,
                                                 const engine::ComponentClass& type) {
    // Only the first object with this name is asked; if it lacks the component the result is
    // nullptr, even when a later namesake has one.
    engine::SceneObject* node = FindGOInChild(go, name);
    return node ? node->GetComponent(type) : nullptr;
}

}  // namespace ardel::Kiv
