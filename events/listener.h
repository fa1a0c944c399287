#pragma once
// Listener<Args...>: a callable of an event's signature with an identity.
//
// The identity is (target, function): the object the function is bound to
// (null for a free function) and the function itself. Two entries are equal
// when both are equal, so a listener can be removed with a second value built
// the same way (Bind<&Foo::OnHit>(foo) twice, or a script function bound to a
// table: the glue passes the function's and the table's addresses).
//
// A listener value holds a sequence of entries: usually one, none for the
// empty listener, several when listeners are combined with +. Calling it calls
// every entry in order.
#include <cstddef>
#include <memory>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace ardel {

struct ListenerIdentity {
    const void* target = nullptr;
    const void* function = nullptr;
    // Tells apart script functions of different environments (or callback
    // epochs) that happen to share an address; 0 for native listeners.
    std::uint64_t scope = 0;
    bool operator==(const ListenerIdentity&) const = default;
};

namespace events {

// Scalars go by value, everything else by const reference.
template <class T>
using Param = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

// One distinct address per compile-time function, used as its identity.
template <auto F>
struct FunctionTag {
    static constexpr char id = 0;
};

// Parameter list of a non-generic callable, when it can be read off.
template <class... A>
struct TypeList {};
template <class F>
struct CallArgs {};
template <class R, class... A>
struct CallArgs<R (*)(A...)> {
    using type = TypeList<std::decay_t<A>...>;
};
template <class R, class C, class... A>
struct CallArgs<R (C::*)(A...)> {
    using type = TypeList<std::decay_t<A>...>;
};
template <class R, class C, class... A>
struct CallArgs<R (C::*)(A...) const> {
    using type = TypeList<std::decay_t<A>...>;
};
template <class R, class C, class... A>
struct CallArgs<R (C::*)(A...) noexcept> {
    using type = TypeList<std::decay_t<A>...>;
};
template <class R, class C, class... A>
struct CallArgs<R (C::*)(A...) const noexcept> {
    using type = TypeList<std::decay_t<A>...>;
};

template <class F>
concept HasCallOperator = requires { &F::operator(); };

// A callable matches a listener shape when its parameter types are exactly
// the shape's (after decay), so that overloads by shape do not collide when a
// parameter type converts to another (JSON values convert to almost anything).
template <class F, class... Args>
constexpr bool MatchesShape() {
    using D = std::decay_t<F>;
    if constexpr (std::is_pointer_v<D> && std::is_function_v<std::remove_pointer_t<D>>) {
        return std::is_same_v<typename CallArgs<D>::type, TypeList<Args...>>;
    } else if constexpr (HasCallOperator<D>) {
        return std::is_same_v<typename CallArgs<decltype(&D::operator())>::type, TypeList<Args...>>;
    } else {
        return std::is_invocable_v<const D&, Param<Args>...>;
    }
}

}  // namespace events

template <class... Args>
class Listener {
public:
    using Invoke = void (*)(const void* state, events::Param<Args>... args);

    struct Entry {
        Invoke invoke = nullptr;
        std::shared_ptr<const void> state;
        ListenerIdentity id;
        // Set on the wrapper of a once-subscription: `state` is its context.
        bool once = false;

        void operator()(events::Param<Args>... args) const { invoke(state.get(), args...); }
        bool operator==(const Entry& other) const { return id == other.id; }
    };

    Listener() = default;
    Listener(std::nullptr_t) {}

    // Any callable of the shape. Without an explicit identity its function is
    // its own storage, shared by copies of this value: copies are equal,
    // separately made listeners are not.
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, Listener> && !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                 events::MatchesShape<F, Args...>())
    Listener(F&& f) {
        auto state = MakeState(std::forward<F>(f));
        const void* fn = state.get();
        m_entries.push_back(Entry{&CallState<std::decay_t<F>>, std::move(state), ListenerIdentity{nullptr, fn}});
    }

    // A callable with a given identity (script functions, bound callables).
    template <class F>
        requires(std::is_invocable_v<const std::decay_t<F>&, events::Param<Args>...>)
    Listener(F&& f, ListenerIdentity id) {
        m_entries.push_back(Entry{&CallState<std::decay_t<F>>, MakeState(std::forward<F>(f)), id});
    }

    // A free function; listeners made from the same function are equal.
    template <auto Fn>
    static Listener Of() {
        Listener out;
        out.m_entries.push_back(Entry{&CallFree<Fn>, nullptr, {nullptr, &events::FunctionTag<Fn>::id}});
        return out;
    }

    // A member function bound to `object` (not owned; it must outlive the
    // subscription). Equal for the same object and member.
    template <auto Method, class C>
    static Listener Bind(C* object) {
        Listener out;
        out.m_entries.push_back(Entry{&CallMember<Method, C>, std::shared_ptr<const void>(std::shared_ptr<void>(), object),
                                      {object, &events::FunctionTag<Method>::id}});
        return out;
    }

    static Listener FromEntry(Entry entry) {
        Listener out;
        out.m_entries.push_back(std::move(entry));
        return out;
    }

    bool empty() const { return m_entries.empty(); }
    explicit operator bool() const { return !empty(); }
    const std::vector<Entry>& entries() const { return m_entries; }

    // The identity of a single-entry listener.
    ListenerIdentity identity() const { return m_entries.size() == 1 ? m_entries.front().id : ListenerIdentity{}; }

    void operator()(events::Param<Args>... args) const {
        for (const Entry& entry : m_entries) {
            entry(args...);
        }
    }

    friend Listener operator+(const Listener& a, const Listener& b) {
        Listener out = a;
        out.m_entries.insert(out.m_entries.end(), b.m_entries.begin(), b.m_entries.end());
        return out;
    }
    bool operator==(const Listener& other) const { return m_entries == other.m_entries; }

private:
    template <class F>
    static std::shared_ptr<const void> MakeState(F&& f) {
        return std::make_shared<const std::decay_t<F>>(std::forward<F>(f));
    }
    template <class F>
    static void CallState(const void* state, events::Param<Args>... args) {
        (*static_cast<const F*>(state))(args...);
    }
    template <auto Fn>
    static void CallFree(const void*, events::Param<Args>... args) {
        Fn(args...);
    }
    template <auto Method, class C>
    static void CallMember(const void* state, events::Param<Args>... args) {
        (const_cast<C*>(static_cast<const C*>(state))->*Method)(args...);
    }

    std::vector<Entry> m_entries;
};

}  // namespace ardel
