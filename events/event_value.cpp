#include "events/event_value.h"

#include <functional>

namespace ardel {

std::string EventValue::TypeName() const {
    switch (kind()) {
        case Kind::Nil: return "nil";
        case Kind::Bool: return "bool";
        case Kind::Integer: return "integer";
        case Kind::Number: return "number";
        case Kind::String: return "string";
        case Kind::Object: return std::string("object ") + AsObjectRef()->type->name();
    }
    return "?";
}

std::size_t EventValue::Hash() const {
    std::size_t h = std::visit(
        [](const auto& v) -> std::size_t {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return 0;
            } else if constexpr (std::is_same_v<V, ObjectRef>) {
                return std::hash<const void*>{}(v.ptr.get());
            } else {
                return std::hash<V>{}(v);
            }
        },
        m_value);
    return h ^ (m_value.index() * 0x9e3779b97f4a7c15ULL);
}

namespace events {

void ThrowInvalidCast(const EventValue& value, const char* target) {
    throw InvalidCastException("Unable to cast a value of type " + value.TypeName() + " to " + target);
}

}  // namespace events
}  // namespace ardel
