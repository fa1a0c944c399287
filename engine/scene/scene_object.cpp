#include "engine/scene/scene_object.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"
#include "engine/scene/json_error.h"
#include "engine/scene/transform.h"

namespace ardel::engine {

SceneObject::SceneObject(Engine& engine, std::string name) : Object(std::move(name)), m_engine(&engine) {
    auto transform = std::make_unique<Transform>();
    m_transform = transform.get();
    m_transform->m_owner = this;
    m_transform->m_engine = m_engine;
    // Registered here so that objects made before the engine's classes are have it too.
    static const ComponentClass* transformClass = [] {
        auto& registry = ComponentRegistry::Instance();
        if (!registry.Of<Transform>()) registry.Register<Transform>("Transform");
        return registry.Of<Transform>();
    }();
    m_transform->m_class = transformClass;
    m_transform->SetName(this->name());
    m_components.push_back(std::move(transform));
    m_engine->Register(*m_transform);
}

SceneObject::~SceneObject() {
    // Children and components go with us; their destructors unhook them from the engine.
    m_children.clear();
    m_components.clear();
}

void SceneObject::Renamed() {
    // A component is known by its object's name.
    for (const auto& c : m_components) {
        if (c) c->SetName(name());
    }
}

SceneObject* SceneObject::GetChild(std::size_t index) const {
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

std::vector<SceneObject*> SceneObject::children() const {
    std::vector<SceneObject*> out;
    out.reserve(m_children.size());
    for (const auto& c : m_children) out.push_back(c.get());
    return out;
}

SceneObject* SceneObject::root() {
    SceneObject* obj = this;
    while (obj->m_parent) obj = obj->m_parent;
    return obj;
}

int SceneObject::depth() const {
    int levels = 1;
    for (const SceneObject* p = m_parent; p; p = p->m_parent) ++levels;
    return levels;
}

int SceneObject::height(int limit) const {
    int deepest = 1;
    std::vector<std::pair<const SceneObject*, int>> pending{{this, 1}};
    while (!pending.empty()) {
        auto [obj, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        if (deepest > limit) break;
        for (const auto& child : obj->m_children) pending.emplace_back(child.get(), level + 1);
    }
    return deepest;
}

void SceneObject::SetParent(SceneObject* parent) {
    if (parent == m_parent) return;
    for (SceneObject* p = parent; p; p = p->m_parent) {
        if (p == this) throw std::invalid_argument("cannot parent '" + name() + "' under itself or its descendant");
    }
    if (parent) {
        // The walks over the tree recurse by its depth: a script-built chain
        // is held to the same depth as a scene file.
        const int limit = Engine::maxObjectDepth();
        const int room = limit - parent->depth();
        if (room < 1 || height(room) > room) {
            throw std::invalid_argument("cannot parent '" + name() + "' under '" + parent->name() +
                                        "': objects would nest deeper than " + std::to_string(limit) + " levels");
        }
    }
    if (m_dying || (parent && parent->m_dying)) return;
    Handle<SceneObject> self(this), old(m_parent);
    auto owned = m_engine->Detach(*this);
    if (parent) {
        m_parent = parent;
        parent->m_children.push_back(std::move(owned));
    } else {
        m_engine->AttachRoot(std::move(owned));
    }
    m_engine->BumpHierarchy();
    m_transform->ParentGeometryChanged(true);
    m_engine->PropagateActive(*this);
    if (!self) return;
    Notify(&Component::OnTransformParentChanged);
    if (SceneObject* o = old.get()) o->Notify(&Component::OnTransformChildrenChanged);
    if (parent && !parent->destroyed()) parent->Notify(&Component::OnTransformChildrenChanged);
}

void SceneObject::MoveToSiblingIndex(std::size_t index) {
    if (m_dying) return;
    if (!m_parent) {
        m_engine->MoveRoot(*this, index);
        return;
    }
    auto& list = m_parent->m_children;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == this; });
    if (it == list.end()) return;
    const std::size_t from = static_cast<std::size_t>(it - list.begin());
    const std::size_t to = std::min(index, list.size() - 1);
    if (from == to) return;
    if (from < to) {
        std::rotate(list.begin() + static_cast<std::ptrdiff_t>(from), list.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                    list.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    } else {
        std::rotate(list.begin() + static_cast<std::ptrdiff_t>(to), list.begin() + static_cast<std::ptrdiff_t>(from),
                    list.begin() + static_cast<std::ptrdiff_t>(from) + 1);
    }
    m_engine->BumpHierarchy();
    m_parent->Notify(&Component::OnTransformChildrenChanged);
}

template <class M>
void SceneObject::Notify(M member) {
    std::vector<Handle<Component>> comps;
    comps.reserve(m_components.size());
    for (auto& c : m_components) {
        if (c->isActiveAndEnabled()) comps.emplace_back(c.get());
    }
    for (auto& h : comps) {
        Component* c = h.get();
        if (c && c->m_owner == this && c->isActiveAndEnabled()) m_engine->Invoke([&] { (c->*member)(); });
    }
}

void SceneObject::NotifyRectDimensionsChanged() { Notify(&Component::OnRectDimensionsChanged); }

void SceneObject::NotifyChildrenChanged() {
    if (!destroyed() && !m_dying) Notify(&Component::OnTransformChildrenChanged);
}

SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* at = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto segment = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (segment.empty()) continue;
        const SceneObject* next = nullptr;
        for (const auto& child : at->m_children) {
            if (!child->destroyed() && child->name() == segment) {
                next = child.get();
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
    }
    return at == this ? nullptr : const_cast<SceneObject*>(at);
}

std::string SceneObject::path() const {
    return m_parent ? m_parent->path() + "/" + name() : name();
}

void SceneObject::SetActive(bool active) {
    if (m_activeSelf == active || m_dying) return;
    m_activeSelf = active;
    const bool was = m_activeInHierarchy;
    Handle<SceneObject> self(this);
    m_engine->PropagateActive(*this);
    if (self && m_parent && was != m_activeInHierarchy) m_parent->NotifyChildrenChanged();
}

Component* SceneObject::AddComponent(const ComponentClass& cls) {
    if (!cls.create) throw std::invalid_argument("component class '" + cls.fullName + "' cannot be instantiated");
    return Attach(cls.create(), &cls, nullptr);
}

Component* SceneObject::AddComponent(const ComponentClass& cls, const nlohmann::json& fields) {
    if (!cls.create) throw std::invalid_argument("component class '" + cls.fullName + "' cannot be instantiated");
    return Attach(cls.create(), &cls, &fields);
}

Component* SceneObject::AddComponent(std::string_view className) {
    const auto* cls = ComponentRegistry::Instance().Find(className);
    if (!cls) throw std::invalid_argument("unknown component class '" + std::string(className) + "'");
    return AddComponent(*cls);
}

Component* SceneObject::Attach(std::unique_ptr<Component> component, const ComponentClass* cls,
                               const nlohmann::json* fields) {
    if (destroyed() || m_dying) throw std::logic_error("cannot add a component to destroyed object '" + name() + "'");
    Component& c = *component;
    c.m_owner = this;
    c.m_engine = m_engine;
    c.m_class = cls ? cls : ComponentRegistry::Instance().Of(typeid(c));
    c.SetName(name());
    if (dynamic_cast<Transform*>(&c)) return AttachTransform(std::move(component), c.m_class, fields);
    if (fields) ApplyFields(c, *fields);
    m_components.push_back(std::move(component));
    m_engine->Register(c);
    Handle<Component> handle(&c);
    if (m_activeInHierarchy) m_engine->ActivateComponent(c);
    return handle.get();
}

void SceneObject::ApplyFields(Component& c, const nlohmann::json& fields) {
    for (const auto& [key, value] : fields.items()) {
        const FieldInfo* field = c.m_class ? c.m_class->FindField(key) : nullptr;
        if (!field) {
            throw std::invalid_argument("unknown field '" + key + "' of component '" + std::string(c.className()) +
                                        "'");
        }
        try {
            field->set(c, value);
        } catch (const std::exception& e) {
            throw std::invalid_argument("field '" + key + "' of component '" + std::string(c.className()) +
                                        "': " + JsonErrorText(e.what()));
        }
    }
}

Component* SceneObject::AttachTransform(std::unique_ptr<Component> component, const ComponentClass* cls,
                                        const nlohmann::json* fields) {
    auto* incoming = static_cast<Transform*>(component.get());
    const bool upgrade = incoming->asRectNode() && !m_transform->asRectNode();
    if (!upgrade) {
        // One transform per object: the request lands on the one it has.
        if (fields) ApplyFields(*m_transform, *fields);
        return m_transform;
    }
    Transform* old = m_transform;
    const Vector3 position = old->localPosition();
    incoming->m_localRotation = old->m_localRotation;
    incoming->m_localScale = old->m_localScale;
    incoming->m_class = cls;
    auto slot = std::find_if(m_components.begin(), m_components.end(), [&](const auto& p) { return p.get() == old; });
    std::unique_ptr<Component> retired = std::move(*slot);
    *slot = std::move(component);
    m_transform = incoming;
    const bool wasLive = old->isActiveAndEnabled();
    m_engine->Unregister(*old);
    old->MarkDestroyed();
    m_engine->Retire(std::move(retired));
    m_engine->Register(*incoming);
    m_engine->BumpHierarchy();
    incoming->ParentGeometryChanged(true);
    incoming->SetLocalPosition(position);
    if (fields) ApplyFields(*incoming, *fields);
    Handle<Component> handle(incoming);
    if (m_activeInHierarchy || wasLive) m_engine->ActivateComponent(*incoming);
    return handle.get();
}

Component* SceneObject::GetComponent(const ComponentClass& cls) const {
    for (const auto& c : m_components) {
        if (c->destroyed()) continue;
        if (c->m_class && c->m_class->IsA(cls)) return c.get();
    }
    return nullptr;
}

Component* SceneObject::GetComponent(std::string_view className) const {
    const auto* cls = ComponentRegistry::Instance().Find(className);
    return cls ? GetComponent(*cls) : nullptr;
}

std::vector<Component*> SceneObject::components() const {
    std::vector<Component*> out;
    for (const auto& c : m_components) {
        if (!c->destroyed()) out.push_back(c.get());
    }
    return out;
}

}  // namespace ardel::engine
