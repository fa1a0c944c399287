#pragma once
// EventCenter: the process-wide named-event emitter, created on first use.
#include "core/singleton.h"

#include "events/event_emitter.h"

namespace ardel {


// The process-wide emitter; SingletonBase<EventCenter>::GetInstance() reaches it.
class EventCenter : public IEventEmitter {
public:
    static std::shared_ptr<EventCenter> GetInstance() { return SingletonBase<EventCenter>::GetInstance(); }
};

}  // namespace ardel
