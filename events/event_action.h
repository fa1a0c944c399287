#pragma once
// Typed multicast events. EventAction<> has no parameter, EventAction<T1> to
// EventAction<T1, T2, T3, T4> have one to four; all behave alike.
//
// The listener list is an immutable sequence swapped whole with a
// compare-and-swap: a change builds the new sequence from the current one and
// retries if another thread replaced it meanwhile, so concurrent changes never
// lose one another. Emit walks the sequence it loaded, so changes made during
// an emission (a once-listener removing itself included) show from the next
// one on. Listeners run on the emitting thread.
#include <cstddef>
#include <memory>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/base/atomic_shared_ptr.h"
#include "events/event_errors.h"
#include "events/event_value.h"
#include "events/listener.h"

namespace ardel {

// The untyped face of every event action, used by the named-event emitter:
// listeners travel as EventValue (the boxed Listener of the shape, or nil for
// the empty listener), targets as their identity address.
class IEventAction {
public:
    virtual ~IEventAction() = default;
    virtual void Once(const EventValue& oListener) = 0;
    virtual void On(const EventValue& oListener) = 0;
    virtual void RemoveListener(const EventValue& oListener) = 0;
    virtual void RemoveAllListeners() = 0;
    virtual void RemoveAllListenersByObj(const void* obj) = 0;
    virtual void Emit(std::span<const EventValue> args) = 0;
};

template <class... Args>
class EventAction final : public IEventAction {
    static_assert(sizeof...(Args) <= 4, "event actions take at most four parameters");

public:
    using ListenerType = Listener<Args...>;
    using Entry = typename ListenerType::Entry;
    using List = std::vector<Entry>;

    // The target of a once-subscription's wrapper.
    class OnceHandlerContext {
    public:
        OnceHandlerContext(ListenerType l, EventAction* o) : listener(std::move(l)), owner(o) {}

        void OnceHandler(events::Param<Args>... args) const {
            listener(args...);
            // Only reached when the listener returned normally: a failing
            // once-listener keeps its subscription.
            owner->RemoveListener(ListenerType::FromEntry(Wrapper()));
        }

        Entry Wrapper() const {
            return Entry{&CallOnce, std::shared_ptr<const void>(self.lock()),
                         ListenerIdentity{this, &events::FunctionTag<&OnceHandlerContext::OnceHandler>::id}, true};
        }

        ListenerType listener;
        EventAction* owner;

    private:
        friend class EventAction;
        static void CallOnce(const void* state, events::Param<Args>... args) {
            static_cast<const OnceHandlerContext*>(state)->OnceHandler(args...);
        }
        std::weak_ptr<const OnceHandlerContext> self;
    };

    EventAction() : m_event(EmptyList()) {}
    // Once-contexts point back at their event action, so it stays put.
    EventAction(const EventAction&) = delete;
    EventAction& operator=(const EventAction&) = delete;

    // ---- typed operations ----

    void On(const ListenerType& listener) {
        if (listener.empty()) {
            return;
        }
        Update([&](const List& current) {
            auto next = std::make_shared<List>(current);
            next->insert(next->end(), listener.entries().begin(), listener.entries().end());
            return next;
        });
    }

    void Once(const ListenerType& listener) {
        // A once-subscription of nothing could only ever fail; it is not added.
        if (listener.empty()) {
            return;
        }
        auto context = std::make_shared<OnceHandlerContext>(listener, this);
        context->self = context;
        Entry wrapper = context->Wrapper();
        Update([&](const List& current) {
            auto next = std::make_shared<List>(current);
            next->push_back(wrapper);
            return next;
        });
    }

    void RemoveListener(const ListenerType& listener) {
        Update([&](const List& current) -> std::shared_ptr<List> {
            // A once-subscription of this listener goes first.
            for (std::size_t i = 0; i < current.size(); ++i) {
                if (const OnceHandlerContext* context = ContextOf(current[i]);
                    context != nullptr && context->listener == listener) {
                    auto next = std::make_shared<List>(current);
                    next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                    return next;
                }
            }
            return WithoutLast(current, listener.entries());
        });
    }

    void RemoveAllListeners() override {
        List snapshot = *m_event.load();
        RemoveEach(snapshot);
    }

    void RemoveAllListenersByObj(const void* obj) override {
        std::shared_ptr<const List> snapshot = m_event.load();
        List doomed;
        for (const Entry& entry : *snapshot) {
            if (entry.id.target == obj) {
                doomed.push_back(entry);
            } else if (const OnceHandlerContext* context = ContextOf(entry)) {
                for (const Entry& inner : context->listener.entries()) {
                    if (inner.id.target == obj) {
                        doomed.push_back(entry);
                        break;
                    }
                }
            }
        }
        RemoveEach(doomed);
    }

    void Emit(events::Param<Args>... args) const {
        std::shared_ptr<const List> list = m_event.load();
        try {
            for (const Entry& entry : *list) {
                entry(args...);
            }
        } catch (...) {
            events::ThrowEmitError();
        }
    }

    // A copy of the current listener list (for inspection).
    std::shared_ptr<const List> Listeners() const { return m_event.load(); }

    // ---- untyped operations ----

    void Once(const EventValue& oListener) override { Once(ToListener(oListener)); }
    void On(const EventValue& oListener) override { On(ToListener(oListener)); }
    void RemoveListener(const EventValue& oListener) override { RemoveListener(ToListener(oListener)); }

    void Emit(std::span<const EventValue> args) override {
        // Every argument is converted before any listener runs, so a bad one
        // fails the emission as a whole, even with no listeners.
        std::tuple<Args...> converted = Convert(args, std::index_sequence_for<Args...>{});
        std::apply([this](const auto&... a) { Emit(a...); }, converted);
    }

    static EventValue Box(ListenerType listener) {
        if (listener.empty()) {
            return {};
        }
        return EventValue::Box(std::move(listener));
    }

private:
    static ListenerType ToListener(const EventValue& value) { return events::ValueCast<ListenerType>::From(value); }

    template <std::size_t... I>
    static std::tuple<Args...> Convert(std::span<const EventValue> args, std::index_sequence<I...>) {
        return std::tuple<Args...>{
            (I < args.size() ? events::ValueCast<Args>::From(args[I]) : Args{})...};
    }

    static const OnceHandlerContext* ContextOf(const Entry& entry) {
        return entry.once ? static_cast<const OnceHandlerContext*>(entry.state.get()) : nullptr;
    }

    static std::shared_ptr<const List> EmptyList() {
        static const std::shared_ptr<const List> empty = std::make_shared<const List>();
        return empty;
    }

    // The list without the last contiguous occurrence of `seq`; null when
    // `seq` is empty or does not occur.
    static std::shared_ptr<List> WithoutLast(const List& current, const List& seq) {
        if (seq.empty() || seq.size() > current.size()) {
            return nullptr;
        }
        for (std::size_t start = current.size() - seq.size() + 1; start-- > 0;) {
            bool match = true;
            for (std::size_t k = 0; k < seq.size() && match; ++k) {
                match = current[start + k] == seq[k];
            }
            if (match) {
                auto next = std::make_shared<List>(current);
                auto first = next->begin() + static_cast<std::ptrdiff_t>(start);
                next->erase(first, first + static_cast<std::ptrdiff_t>(seq.size()));
                return next;
            }
        }
        return nullptr;
    }

    // Removes each of `entries`, first to last, at its last occurrence, in one
    // swap; entries added meanwhile by other threads stay.
    void RemoveEach(const List& entries) {
        if (entries.empty()) {
            return;
        }
        Update([&](const List& current) -> std::shared_ptr<List> {
            auto next = std::make_shared<List>(current);
            bool changed = false;
            for (const Entry& entry : entries) {
                for (std::size_t i = next->size(); i-- > 0;) {
                    if ((*next)[i] == entry) {
                        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                        changed = true;
                        break;
                    }
                }
            }
            return changed ? next : nullptr;
        });
    }

    // Builds a new list from the current one and installs it, retrying from
    // the newer list when another thread got there first. `build` returns
    // null for "no change".
    template <class Build>
    void Update(Build&& build) {
        std::shared_ptr<const List> current = m_event.load();
        for (;;) {
            std::shared_ptr<const List> next = build(*current);
            if (!next) {
                return;
            }
            if (m_event.compare_exchange(current, std::move(next))) {
                return;
            }
        }
    }

    engine::AtomicSharedPtr<const List> m_event;
};

}  // namespace ardel
