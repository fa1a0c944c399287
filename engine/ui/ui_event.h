#pragma once
// UiEvent<Args...>: the event a widget raises (a click, a new value, a new
// scroll position). Listeners run in the order they were added. Invoke
// works on a snapshot, so listeners added or removed by a listener take
// effect from the next Invoke on, and a listener that throws is logged
// without keeping the others from running.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/base/log.h"

namespace ardel::engine {

// Who a listener is, for removal by value rather than by id: script glue
// fills it with the function's (and its bound object's) address.
struct UiListenerKey {
    const void* target = nullptr;
    const void* function = nullptr;
    std::uint64_t scope = 0;
    bool operator==(const UiListenerKey&) const = default;
    bool empty() const { return !target && !function; }
};

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener; 0 (and nothing added) for an empty function.
    std::uint64_t AddListener(Listener listener, UiListenerKey key = {}) {
        if (!listener) return 0;
        const std::uint64_t id = ++m_nextId;
        m_entries.push_back(Entry{id, key, std::make_shared<Listener>(std::move(listener))});
        return id;
    }
    bool RemoveListener(std::uint64_t id) {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->id == id) {
                m_entries.erase(it);
                return true;
            }
        }
        return false;
    }
    // Removes the most recently added listener with this key.
    bool RemoveListener(const UiListenerKey& key) {
        if (key.empty()) return false;
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
            if (it->key == key) {
                m_entries.erase(std::next(it).base());
                return true;
            }
        }
        return false;
    }
    void RemoveAllListeners() { m_entries.clear(); }
    std::size_t listenerCount() const { return m_entries.size(); }

    void Invoke(Args... args) const {
        if (m_entries.empty()) return;
        std::vector<std::shared_ptr<Listener>> snapshot;
        snapshot.reserve(m_entries.size());
        for (const auto& e : m_entries) snapshot.push_back(e.fn);
        for (const auto& fn : snapshot) {
            try {
                (*fn)(args...);
            } catch (const std::exception& e) {
                Log::Exception(e);
            } catch (...) {
                Log::Error("a UI event listener threw a non-standard exception");
            }
        }
    }

private:
    struct Entry {
        std::uint64_t id;
        UiListenerKey key;
        std::shared_ptr<Listener> fn;
    };
    std::vector<Entry> m_entries;
    std::uint64_t m_nextId = 0;
};

}  // namespace ardel::engine
