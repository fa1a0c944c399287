#pragma once
// EventCenter: the process-wide named-event emitter, created on first use.
#include <memory>
#include <mutex>

#include "events/event_emitter.h"

namespace ardel {

namespace events {

// Lazily created shared instance, made under a lock; Forget() drops it so
// the next GetInstance() makes a fresh one. Stands in for the framework's
// singleton base until that is available.
template <class T>
class LazySingleton {
public:
    static std::shared_ptr<T> GetInstance() {
        std::lock_guard lock(s_mutex);
        if (!s_instance) {
            s_instance = std::make_shared<T>();
        }
        return s_instance;
    }
    static void Forget() {
        std::shared_ptr<T> old;
        {
            std::lock_guard lock(s_mutex);
            old.swap(s_instance);
        }
    }

private:
    static inline std::mutex s_mutex;  // guards s_instance
    static inline std::shared_ptr<T> s_instance;
};

}  // namespace events

class EventCenter : public IEventEmitter, public events::LazySingleton<EventCenter> {};

}  // namespace ardel
