#pragma once
// Kiv.UIExtent and Kiv.SceneNodeExt: short ways from a scene object to the
// listeners and components of its descendants. Scripts call them as methods
// of scene objects (go:FindGO("a/b")). A path is child names separated by
// "/", each step among the direct children of the previous object.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene_object.h"
#include "ui/listeners/ui_event_listener.h"

namespace ardel::Kiv {

class UIExtent {
public:
    // The descendant at `path` must exist: a missing one is an error
    // (std::runtime_error naming the path).
    static UIEventListener* GetUIListener(engine::SceneObject* go, std::string_view path);
    // index -1: UIEventListener::Get(node); otherwise Get(node, index).
    static UIEventListener* GetUIListener(engine::SceneObject* go, std::string_view path, std::int32_t index);
    // An empty name: Get(node); otherwise Get(node, name).
    static UIEventListener* GetUIListener(engine::SceneObject* go, std::string_view path, const std::string& name);

    template <class T>
    static T* GetUIComponent(engine::SceneObject* go, std::string_view path) {
        return NodeAt(go, path, "GetUIComponent")->GetComponent<T>();
    }

    // The descendant at `path`, or the error above.
    static engine::SceneObject* NodeAt(engine::SceneObject* go, std::string_view path, const char* operation);
};

class SceneNodeExt {
public:
    // The most children one call detaches; more stay.
    static constexpr int kMaxDestroyedChildren = 10001;

    // Detaches every child (each keeps its world placement at the top of the
    // scene) and destroys it at the end of the frame. Absent or destroyed: nothing.
    static void DestroyAllChild(engine::SceneObject* parent);
    // `go` itself for an empty path or one equal to its name; else the
    // descendant at `path`, or nullptr.
    static engine::SceneObject* FindGO(engine::SceneObject* go, std::string_view path);
    // Depth-first by name, `go` first, parents before children; nullptr when none.
    static engine::SceneObject* FindGOInChild(engine::SceneObject* go, std::string_view name);

    static engine::Component* FindComp(engine::SceneObject* go, std::string_view path, const engine::ComponentClass& type);
    template <class T>
    static T* FindComp(engine::SceneObject* go, std::string_view path) {
        engine::SceneObject* node = FindGO(go, path);
        return node ? node->GetComponent<T>() : nullptr;
    }
    static engine::Component* FindCompInChild(engine::SceneObject* go, std::string_view name,
                                              const engine::ComponentClass& type);
    template <class T>
    static T* FindCompInChild(engine::SceneObject* go, std::string_view name) {
        engine::SceneObject* node = FindGOInChild(go, name);
        return node ? node->GetComponent<T>() : nullptr;
    }
};

}  // namespace ardel::Kiv
