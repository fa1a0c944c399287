#include "engine/scene/scene_object.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"

namespace ardel::engine {

SceneObject::SceneObject(Engine& engine, std::string name) : Object(std::move(name)), m_engine(&engine) {}

SceneObject::~SceneObject() {
    // Children and components go with us; their destructors unhook them from the engine.
    m_children.clear();
    m_components.clear();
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

void SceneObject::SetParent(SceneObject* parent) {
    if (parent == m_parent) return;
    for (SceneObject* p = parent; p; p = p->m_parent) {
        if (p == this) throw std::invalid_argument("cannot parent '" + name() + "' under itself or its descendant");
    }
    if (m_dying || (parent && parent->m_dying)) return;
    auto self = m_engine->Detach(*this);
    if (parent) {
        m_parent = parent;
        parent->m_children.push_back(std::move(self));
    } else {
        m_engine->AttachRoot(std::move(self));
    }
    m_engine->PropagateActive(*this);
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
    m_engine->PropagateActive(*this);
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
    c.set_name(name());
    if (fields) {
        for (const auto& [key, value] : fields->items()) {
            const FieldInfo* field = c.m_class ? c.m_class->FindField(key) : nullptr;
            if (!field) {
                throw std::invalid_argument("unknown field '" + key + "' of component '" +
                                            std::string(c.className()) + "'");
            }
            try {
                field->set(c, value);
            } catch (const nlohmann::json::exception& e) {
                throw std::invalid_argument("field '" + key + "' of component '" + std::string(c.className()) +
                                            "': " + e.what());
            } catch (const std::out_of_range& e) {
                throw std::invalid_argument("field '" + key + "' of component '" + std::string(c.className()) +
                                            "': " + e.what());
            }
        }
    }
    m_components.push_back(std::move(component));
    m_engine->Register(c);
    Handle<Component> handle(&c);
    if (m_activeInHierarchy) m_engine->ActivateComponent(c);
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
