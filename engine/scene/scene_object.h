#pragma once
// Scene objects: a name, a parent, ordered children and components.
// Objects are created through Engine::CreateObject and owned by their parent
// (or the scene, for roots); everything else keeps Handle<SceneObject>.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace ardel::engine {

struct ComponentClass;
class Transform;

class SceneObject final : public Object {
public:
    ~SceneObject() override;

    Engine& engine() const { return *m_engine; }
    SceneObject* parent() const { return m_parent; }
    std::size_t childCount() const { return m_children.size(); }
    SceneObject* GetChild(std::size_t index) const;
    std::vector<SceneObject*> children() const;
    // Reparents; nullptr makes it a root. Refuses to parent an object under itself.
    void SetParent(SceneObject* parent);
    // "a" or "a/b/c" among direct children and below; inactive ones included.
    SceneObject* Find(std::string_view path) const;
    // "Ardel/ResManager"
    std::string path() const;
    SceneObject* root();
    // Objects from its root down to it: 1 for a root.
    int depth() const;
    // Levels of its subtree (1 without children), counted without recursion;
    // stops counting once past `limit`.
    int height(int limit) const;
    // Its transform: always there, always its first component.
    Transform& transform() const { return *m_transform; }
    // Moves it among its siblings (a root among the roots); past the end is last.
    void MoveToSiblingIndex(std::size_t index);

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);
    bool surviveSceneLoad() const { return m_surviveSceneLoad; }

    // Adds a component; Awake (and OnEnable) run inside the call when the
    // object is active in the hierarchy. Returns nullptr if the component
    // destroyed itself meanwhile.
    template <class T>
    T* AddComponent();
    Component* AddComponent(const ComponentClass& cls);
    Component* AddComponent(const ComponentClass& cls, const nlohmann::json& fields);
    // By full class name; throws for an unknown class.
    Component* AddComponent(std::string_view className);

    template <class T>
    T* GetComponent() const;
    Component* GetComponent(const ComponentClass& cls) const;
    // nullptr when the class is unknown or there is none.
    Component* GetComponent(std::string_view className) const;
    std::vector<Component*> components() const;
    // Calls fn(Component&) for each component in order, destroyed ones left
    // out, without building a list (the renderer's walk each frame, per-event
    // walks up the tree).
    template <class F>
    void ForEachComponent(F&& fn) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive) const;

protected:
    void Renamed() override;

private:
    friend class Engine;
    friend class SceneLoader;  // builds trees detached from the scene
    friend class RectNode;
    SceneObject(Engine& engine, std::string name);
    // A rect node replaces the plain transform (keeping its local values);
    // adding a transform of the kind it already has returns that one.
    Component* AttachTransform(std::unique_ptr<Component> component, const ComponentClass* cls,
                               const nlohmann::json* fields);
    void ApplyFields(Component& c, const nlohmann::json& fields);
    template <class M>
    void Notify(M member);
    void NotifyRectDimensionsChanged();
    // Tells its components that a child came, went, or was activated or deactivated.
    void NotifyChildrenChanged();
    Component* Attach(std::unique_ptr<Component> component, const ComponentClass* cls,
                      const nlohmann::json* fields);
    template <class F>
    void Walk(bool includeInactive, F&& fn) const;

    Engine* m_engine;
    Transform* m_transform = nullptr;
    SceneObject* m_parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    bool m_surviveSceneLoad = false;
    bool m_dying = false;     // its destruction is being carried out
    bool m_detached = false;  // a root being built, not yet in the scene
};

template <class T>
T* SceneObject::AddComponent() {
    return dynamic_cast<T*>(Attach(std::make_unique<T>(), nullptr, nullptr));
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : m_components) {
        if (c->destroyed()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class F>
void SceneObject::ForEachComponent(F&& fn) const {
    // By index: fn may add a component.
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i].get();
        if (!c->destroyed()) fn(*c);
    }
}

template <class F>
void SceneObject::Walk(bool includeInactive, F&& fn) const {
    if (!includeInactive && !m_activeInHierarchy) return;
    fn(*this);
    for (const auto& child : m_children) child->Walk(includeInactive, fn);
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    Walk(includeInactive, [&](const SceneObject& obj) {
        for (const auto& c : obj.m_components) {
            if (c->destroyed()) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
    });
    return out;
}

}  // namespace ardel::engine
