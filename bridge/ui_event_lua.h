#pragma once
// A widget's UI event as scripts hold it: an object with AddListener(fn),
// RemoveListener(fn), RemoveAllListeners(), Invoke(...) and listenerCount,
// referring to its widget weakly (using it after the widget is destroyed is
// an error). BindUiEvent binds one signature once; EventOf gives the object
// for one event member of a widget.
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "engine/scene/component.h"
#include "engine/ui/ui_event.h"

namespace ardel::lua {

template <class... Args>
struct UiEventRef {
    engine::Handle<engine::Component> owner;
    engine::UiEvent<Args...>* (*get)(engine::Component&) = nullptr;
    engine::UiEvent<Args...>& event() const {
        engine::Component* c = owner.get();
        if (!c) throw std::runtime_error("the widget of this UI event has been destroyed");
        return *get(*c);
    }
};

inline engine::UiListenerKey KeyOf(const ListenerIdentity& id) { return engine::UiListenerKey{id.target, id.function, id.scope}; }

template <class... Args>
void BindUiEvent(const std::string& name) {
    using R = UiEventRef<Args...>;
    Class<R>(name)
        .Method("AddListener",
                [](R& r, Callback<void(Args...)> cb) {
                    if (!cb) throw std::invalid_argument("AddListener needs a function");
                    return static_cast<double>(r.event().AddListener(std::move(cb.fn), KeyOf(cb.identity)));
                })
        .Params("cb!")
        .Method("RemoveListener",
                [](R& r, Callback<void(Args...)> cb) { return r.event().RemoveListener(KeyOf(cb.identity)); })
        .Params("cb")
        .Method("RemoveAllListeners", [](R& r) { r.event().RemoveAllListeners(); })
        .Method("Invoke", [](R& r, Args... args) { r.event().Invoke(args...); })
        // The events carry nothing or one value.
        .Params(sizeof...(Args) == 0 ? "" : "value")
        .Property("listenerCount", [](const R& r) { return static_cast<double>(r.event().listenerCount()); });
}

template <class E>
struct RefOf;
template <class... Args>
struct RefOf<engine::UiEvent<Args...>> {
    using type = UiEventRef<Args...>;
};

// The event member M of widget w, as scripts hold it.
template <class W, class E, E W::*M>
std::shared_ptr<typename RefOf<E>::type> EventOf(W& w) {
    using R = typename RefOf<E>::type;
    R r;
    r.owner = engine::Handle<engine::Component>(&w);
    r.get = [](engine::Component& c) { return &(static_cast<W&>(c).*M); };
    return std::make_shared<R>(std::move(r));
}

}  // namespace ardel::lua
