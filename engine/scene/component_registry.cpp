#include "engine/scene/component_registry.h"

namespace ardel::engine {

const FieldInfo* ComponentClass::FindField(std::string_view name) const {
    for (const ComponentClass* cls = this; cls; cls = cls->base) {
        for (const auto& field : cls->fields) {
            if (field.name == name) return &field;
        }
    }
    return nullptr;
}

bool ComponentClass::IsA(const ComponentClass& other) const {
    for (const ComponentClass* cls = this; cls; cls = cls->base) {
        if (cls == &other) return true;
    }
    return false;
}

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

ComponentClass& ComponentRegistry::Add(std::string fullName, std::type_index type) {
    auto it = m_byName.find(fullName);
    if (it != m_byName.end()) return *it->second;
    auto cls = std::make_unique<ComponentClass>();
    cls->fullName = fullName;
    cls->type = type;
    auto* raw = cls.get();
    m_byName.emplace(std::move(fullName), std::move(cls));
    m_byType.emplace(type, raw);
    return *raw;
}

const ComponentClass* ComponentRegistry::Find(std::string_view fullName) const {
    auto it = m_byName.find(std::string(fullName));
    return it == m_byName.end() ? nullptr : it->second.get();
}

const ComponentClass* ComponentRegistry::Of(std::type_index type) const {
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, cls] : m_byName) names.push_back(name);
    return names;
}

}  // namespace ardel::engine
