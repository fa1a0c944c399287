#pragma once
// EventParams: a small untyped key-value bag, the argument of the emitter's
// first listener shape. It shares its dictionary rather than copying it.
#include <memory>
#include <unordered_map>

#include "events/event_value.h"

namespace ardel {

class EventParams {
public:
    using Dictionary = std::unordered_map<EventValue, EventValue, EventValueHash>;

    // A new empty table.
    EventParams() : m_param(std::make_shared<Dictionary>()) {}
    // Wraps `param` without copying it; changes show on both sides.
    explicit EventParams(std::shared_ptr<Dictionary> param)
        : m_param(param ? std::move(param) : std::make_shared<Dictionary>()) {}

    // A key that was never set reads as nil.
    EventValue operator[](const EventValue& key) const {
        auto it = m_param->find(key);
        return it == m_param->end() ? EventValue{} : it->second;
    }
    EventValue Get(const EventValue& key) const { return (*this)[key]; }
    // Stores or replaces.
    void Set(const EventValue& key, EventValue value) { (*m_param)[key] = std::move(value); }

    const std::shared_ptr<Dictionary>& param() const { return m_param; }

private:
    std::shared_ptr<Dictionary> m_param;
};

}  // namespace ardel
