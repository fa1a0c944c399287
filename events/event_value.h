#pragma once
// EventValue: the untyped value that listeners and emit arguments travel as
// between the named-event emitter (and scripts) and a typed event action.
//
// It is nil, a bool, an integer, a number, a string, or an object. Objects are
// held by shared pointer with their exact type, and compare by identity, the
// way script tables and userdata do; script glue puts its own references in
// that slot.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "events/event_errors.h"

namespace ardel {

class EventValue {
public:
    struct ObjectRef {
        std::shared_ptr<void> ptr;
        const std::type_info* type = nullptr;
        bool operator==(const ObjectRef& other) const { return ptr == other.ptr; }
    };
    enum class Kind { Nil, Bool, Integer, Number, String, Object };

    EventValue() = default;
    EventValue(std::nullptr_t) {}
    EventValue(bool value) : m_kind(Kind::Bool), m_bool(value) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    EventValue(T value) : m_kind(Kind::Integer), m_integer(static_cast<std::int64_t>(value)) {}
    template <std::floating_point T>
    EventValue(T value) : m_kind(Kind::Number), m_number(static_cast<double>(value)) {}
    EventValue(const char* value) : m_kind(Kind::String), m_string(value) {}
    EventValue(std::string_view value) : m_kind(Kind::String), m_string(value) {}
    EventValue(std::string value) : m_kind(Kind::String), m_string(std::move(value)) {}
    // An object slot sharing ownership of `object`; a null pointer is nil.
    template <class T>
    EventValue(std::shared_ptr<T> object) {
        if (object) {
            m_kind = Kind::Object;
            m_object = ObjectRef{std::const_pointer_cast<std::remove_const_t<T>>(std::move(object)),
                                 &typeid(std::remove_const_t<T>)};
        }
    }

    // Puts a copy of `value` into a new object slot.
    template <class T>
    static EventValue Box(T value) {
        return EventValue(std::make_shared<T>(std::move(value)));
    }

    Kind kind() const { return m_kind; }
    bool IsNil() const { return m_kind == Kind::Nil; }
    const bool* AsBool() const { return m_kind == Kind::Bool ? &m_bool : nullptr; }
    const std::int64_t* AsInteger() const { return m_kind == Kind::Integer ? &m_integer : nullptr; }
    const double* AsNumber() const { return m_kind == Kind::Number ? &m_number : nullptr; }
    const std::string* AsString() const { return m_kind == Kind::String ? &m_string : nullptr; }
    const ObjectRef* AsObjectRef() const { return m_kind == Kind::Object ? &m_object : nullptr; }
    // The object when the slot holds exactly a T; null otherwise.
    template <class T>
    std::shared_ptr<T> AsObject() const {
        if (m_kind != Kind::Object || *m_object.type != typeid(T)) {
            return nullptr;
        }
        return std::static_pointer_cast<T>(m_object.ptr);
    }

    // A short name of the kind (or the object's type) for error messages.
    std::string TypeName() const;

    bool operator==(const EventValue& other) const;

    std::size_t Hash() const;

private:
    // Plain fields rather than a variant: cheap to test and copy for the
    // scalar kinds that most emissions carry.
    Kind m_kind = Kind::Nil;
    bool m_bool = false;
    std::int64_t m_integer = 0;
    double m_number = 0;
    std::string m_string;
    ObjectRef m_object;
};

struct EventValueHash {
    std::size_t operator()(const EventValue& value) const { return value.Hash(); }
};

namespace events {

[[noreturn]] void ThrowInvalidCast(const EventValue& value, const char* target);

// Converts an untyped value to the parameter type T of an event. Nil gives T's
// default (zero, empty string, null object); any other value of a different
// kind raises InvalidCastException.
template <class T>
struct ValueCast {
    // Any other type travels boxed in the object slot (see EventValue::Box).
    static T From(const EventValue& value) {
        if (value.IsNil()) {
            return T{};
        }
        if (auto object = value.template AsObject<T>()) {
            return *object;
        }
        ThrowInvalidCast(value, typeid(T).name());
    }
};

// Untyped parameters (event actions made by scripts) take the value as it is.
template <>
struct ValueCast<EventValue> {
    static EventValue From(const EventValue& value) { return value; }
};

template <>
struct ValueCast<bool> {
    static bool From(const EventValue& value) {
        if (value.IsNil()) {
            return false;
        }
        if (const bool* b = value.AsBool()) {
            return *b;
        }
        ThrowInvalidCast(value, "bool");
    }
};

template <class T>
    requires(std::integral<T> && !std::same_as<T, bool>)
struct ValueCast<T> {
    static T From(const EventValue& value) {
        if (value.IsNil()) {
            return T{};
        }
        if (const std::int64_t* i = value.AsInteger()) {
            if (std::in_range<T>(*i)) {
                return static_cast<T>(*i);
            }
        }
        ThrowInvalidCast(value, "integer");
    }
};

template <std::floating_point T>
struct ValueCast<T> {
    static T From(const EventValue& value) {
        if (value.IsNil()) {
            return T{};
        }
        if (const double* d = value.AsNumber()) {
            return static_cast<T>(*d);
        }
        // Scripts do not tell integers from numbers; an integer is a number too.
        if (const std::int64_t* i = value.AsInteger()) {
            return static_cast<T>(*i);
        }
        ThrowInvalidCast(value, "number");
    }
};

template <>
struct ValueCast<std::string> {
    static std::string From(const EventValue& value) {
        if (value.IsNil()) {
            return {};
        }
        if (const std::string* s = value.AsString()) {
            return *s;
        }
        ThrowInvalidCast(value, "string");
    }
};

// Reference types: the listener receives the shared object itself.
template <class T>
struct ValueCast<std::shared_ptr<T>> {
    static std::shared_ptr<T> From(const EventValue& value) {
        if (value.IsNil()) {
            return nullptr;
        }
        if (auto object = value.template AsObject<std::remove_const_t<T>>()) {
            return object;
        }
        ThrowInvalidCast(value, typeid(T).name());
    }
};

}  // namespace events
}  // namespace ardel
