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
        case Kind::Object: return std::string("object ") + m_object.type->name();
    }
    return "?";
}

bool EventValue::operator==(const EventValue& other) const {
    if (m_kind != other.m_kind) {
        return false;
    }
    switch (m_kind) {
        case Kind::Nil: return true;
        case Kind::Bool: return m_bool == other.m_bool;
        case Kind::Integer: return m_integer == other.m_integer;
        case Kind::Number: return m_number == other.m_number;
        case Kind::String: return m_string == other.m_string;
        case Kind::Object: return m_object == other.m_object;
    }
    return false;
}

std::size_t EventValue::Hash() const {
    std::size_t h = 0;
    switch (m_kind) {
        case Kind::Nil: break;
        case Kind::Bool: h = std::hash<bool>{}(m_bool); break;
        case Kind::Integer: h = std::hash<std::int64_t>{}(m_integer); break;
        case Kind::Number: h = std::hash<double>{}(m_number); break;
        case Kind::String: h = std::hash<std::string>{}(m_string); break;
        case Kind::Object: h = std::hash<const void*>{}(m_object.ptr.get()); break;
    }
    return h ^ (static_cast<std::size_t>(m_kind) * 0x9e3779b97f4a7c15ULL);
}

namespace events {

void ThrowInvalidCast(const EventValue& value, const char* target) {
    throw InvalidCastException("Unable to cast a value of type " + value.TypeName() + " to " + target);
}

}  // namespace events
}  // namespace ardel
