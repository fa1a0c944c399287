#pragma once
// IEventEmitter: named events. Each name maps to one event action whose
// shape (listener signature) is fixed by the first On or Once for that name;
// later listeners of another shape are refused with InvalidCastException.
//
// The name table has no lock: an emitter is used from one thread at a time.
// EventCenter is the process-wide emitter.
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/object.h"
#include "engine/scene/scene_object.h"
#include "events/event_action.h"
#include "events/event_params.h"
#include "events/event_value.h"

namespace ardel {

// The scene-object parameter of the fifth listener shape.
using SceneObject = engine::Handle<engine::SceneObject>;

class IEventEmitter {
public:
    // The six listener shapes, in overload order.
    using ParamsListener = Listener<std::shared_ptr<EventParams>>;
    using VoidListener = Listener<>;
    using IntListener = Listener<int>;
    using StringListener = Listener<std::string>;
    using SceneObjectListener = Listener<SceneObject>;
    using JsonListener = Listener<nlohmann::json>;

    IEventEmitter() = default;
    virtual ~IEventEmitter() = default;
    IEventEmitter(const IEventEmitter&) = delete;
    IEventEmitter& operator=(const IEventEmitter&) = delete;

    void On(const std::string& name, const ParamsListener& listener) { OnShape(name, listener); }
    void On(const std::string& name, const VoidListener& listener) { OnShape(name, listener); }
    void On(const std::string& name, const IntListener& listener) { OnShape(name, listener); }
    void On(const std::string& name, const StringListener& listener) { OnShape(name, listener); }
    void On(const std::string& name, const SceneObjectListener& listener) { OnShape(name, listener); }
    void On(const std::string& name, const JsonListener& listener) { OnShape(name, listener); }

    void Once(const std::string& name, const ParamsListener& listener) { OnceShape(name, listener); }
    void Once(const std::string& name, const VoidListener& listener) { OnceShape(name, listener); }
    void Once(const std::string& name, const IntListener& listener) { OnceShape(name, listener); }
    void Once(const std::string& name, const StringListener& listener) { OnceShape(name, listener); }
    void Once(const std::string& name, const SceneObjectListener& listener) { OnceShape(name, listener); }
    void Once(const std::string& name, const JsonListener& listener) { OnceShape(name, listener); }

    void RemoveListener(const std::string& name, const ParamsListener& listener) { RemoveShape(name, listener); }
    void RemoveListener(const std::string& name, const VoidListener& listener) { RemoveShape(name, listener); }
    void RemoveListener(const std::string& name, const IntListener& listener) { RemoveShape(name, listener); }
    void RemoveListener(const std::string& name, const StringListener& listener) { RemoveShape(name, listener); }
    void RemoveListener(const std::string& name, const SceneObjectListener& listener) { RemoveShape(name, listener); }
    void RemoveListener(const std::string& name, const JsonListener& listener) { RemoveShape(name, listener); }

    // Does nothing for a name that has no entry.
    void Emit(const std::string& name, std::span<const EventValue> args);
    void Emit(const std::string& name, const std::vector<EventValue>& args) {
        Emit(name, std::span<const EventValue>(args));
    }
    // Empties the name's listener list; the name keeps its shape.
    void RemoveAllListeners(const std::string& name);
    void RemoveAllListenersByObj(const void* obj);
    // Forgets every name.
    void Clear();

    // The entry registered for `name`, or null.
    std::shared_ptr<IEventAction> Find(const std::string& name) const;

private:
    template <class T>
    void AddEventAction(const std::string& name) {
        if (m_eventCntr.find(name) == m_eventCntr.end()) {
            m_eventCntr.emplace(name, std::make_shared<T>());
        }
    }
    template <class... Args>
    void OnShape(const std::string& name, const Listener<Args...>& listener) {
        AddEventAction<EventAction<Args...>>(name);
        Find(name)->On(EventAction<Args...>::Box(listener));
    }
    template <class... Args>
    void OnceShape(const std::string& name, const Listener<Args...>& listener) {
        AddEventAction<EventAction<Args...>>(name);
        Find(name)->Once(EventAction<Args...>::Box(listener));
    }
    template <class... Args>
    void RemoveShape(const std::string& name, const Listener<Args...>& listener) {
        if (auto action = Find(name)) {
            action->RemoveListener(EventAction<Args...>::Box(listener));
        }
    }

    std::unordered_map<std::string, std::shared_ptr<IEventAction>> m_eventCntr;
};

}  // namespace ardel
