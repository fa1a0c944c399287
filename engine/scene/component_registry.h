#pragma once
// Component classes by full class name ("Kiv.Console"; the bare name for a
// class without a namespace), with a factory and their serialized fields.
// Scenes, templates and AddComponent(className) resolve through here.
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace ardel::engine {

class Component;

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const nlohmann::json&)> set;
    std::function<nlohmann::json(const Component&)> get;
};

struct ComponentClass {
    std::string fullName;
    const ComponentClass* base = nullptr;
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract classes
    std::vector<FieldInfo> fields;
    std::type_index type = typeid(void);

    // Looks in this class, then its bases.
    const FieldInfo* FindField(std::string_view name) const;
    bool IsA(const ComponentClass& other) const;
};

class ComponentRegistry {
public:
    static ComponentRegistry& Instance();

    // A JSON value as a field of type V. Numbers are checked against V's
    // range first: the library's own conversion casts, which is undefined for
    // a value V cannot hold ("fontSize": 1e30).
    template <class V>
    static V FieldValue(const nlohmann::json& value) {
        if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>) {
            if (value.is_number()) {
                using Limits = std::numeric_limits<V>;
                bool fits;
                if (value.is_number_float()) {
                    const double d = value.get<double>();
                    if constexpr (std::is_integral_v<V>) {
                        // Both bounds are exact doubles: lowest is minus a power of two,
                        // max + 1 a power of two.
                        fits = d >= static_cast<double>(Limits::lowest()) && d < static_cast<double>(Limits::max()) + 1.0;
                    } else {
                        fits = std::isfinite(d) && std::fabs(d) <= static_cast<double>(Limits::max());
                    }
                } else if (value.is_number_unsigned()) {
                    fits = !std::is_integral_v<V> ||
                           value.get<std::uint64_t>() <= static_cast<std::uint64_t>(Limits::max());
                } else {
                    const std::int64_t i = value.get<std::int64_t>();
                    if constexpr (std::is_integral_v<V>) {
                        fits = std::is_signed_v<V> ? i >= static_cast<std::int64_t>(Limits::lowest()) &&
                                                         i <= static_cast<std::int64_t>(Limits::max())
                                                   : i >= 0 && static_cast<std::uint64_t>(i) <=
                                                                   static_cast<std::uint64_t>(Limits::max());
                    } else {
                        fits = true;
                    }
                }
                if (!fits) throw std::out_of_range("the number " + value.dump() + " is out of this field's range");
            }
        }
        return value.get<V>();
    }

    template <class T>
    class Builder {
    public:
        explicit Builder(ComponentClass& cls) : m_cls(cls) {}
        template <class B>
        Builder& Base() {
            m_cls.base = ComponentRegistry::Instance().Of<B>();
            return *this;
        }
        // A serialized field backed by a data member; values convert from JSON.
        template <class V>
        Builder& Field(std::string name, V T::*member) {
            m_cls.fields.push_back(FieldInfo{
                std::move(name),
                [member](Component& c, const nlohmann::json& value) {
                    static_cast<T&>(c).*member = FieldValue<V>(value);
                },
                [member](const Component& c) { return nlohmann::json(static_cast<const T&>(c).*member); }});
            return *this;
        }
        // A serialized field read and written through accessors (values that
        // must recompute something when set: a rect node's anchors).
        template <class V, class Get, class Set>
        Builder& Property(std::string name, Get get, Set set) {
            m_cls.fields.push_back(FieldInfo{
                std::move(name),
                [set](Component& c, const nlohmann::json& value) { set(static_cast<T&>(c), FieldValue<V>(value)); },
                [get](const Component& c) { return nlohmann::json(get(static_cast<const T&>(c))); }});
            return *this;
        }
        Builder& Abstract() {
            m_cls.create = nullptr;
            return *this;
        }

    private:
        ComponentClass& m_cls;
    };

    // Registers T under fullName (again: replaces nothing, returns the existing entry).
    template <class T>
    Builder<T> Register(std::string fullName) {
        auto& cls = Add(std::move(fullName), typeid(T));
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            if (!cls.create) cls.create = [] { return std::unique_ptr<Component>(new T()); };
        }
        return Builder<T>(cls);
    }

    const ComponentClass* Find(std::string_view fullName) const;
    const ComponentClass* Of(std::type_index type) const;
    template <class T>
    const ComponentClass* Of() const {
        return Of(std::type_index(typeid(T)));
    }
    std::vector<std::string> Names() const;

private:
    ComponentClass& Add(std::string fullName, std::type_index type);
    std::unordered_map<std::string, std::unique_ptr<ComponentClass>> m_byName;
    std::unordered_map<std::type_index, ComponentClass*> m_byType;
};

}  // namespace ardel::engine
