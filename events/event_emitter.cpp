#include "events/event_emitter.h"

namespace ardel {

std::shared_ptr<IEventAction> IEventEmitter::Find(const std::string& name) const {
    auto it = m_eventCntr.find(name);
    return it == m_eventCntr.end() ? nullptr : it->second;
}

void IEventEmitter::Emit(const std::string& name, std::span<const EventValue> args) {
    // Held for the whole emission: a listener may Clear() the emitter, and
    // the event action must outlive its own callbacks.
    if (std::shared_ptr<IEventAction> action = Find(name)) {
        action->Emit(args);
    }
}

void IEventEmitter::RemoveAllListeners(const std::string& name) {
    if (auto action = Find(name)) {
        action->RemoveAllListeners();
    }
}

void IEventEmitter::RemoveAllListenersByObj(const void* obj) {
    for (auto& [name, action] : m_eventCntr) {
        action->RemoveAllListenersByObj(obj);
    }
}

void IEventEmitter::Clear() { m_eventCntr.clear(); }

}  // namespace ardel
