#pragma once
// The event of a widget that reports a text (an input field's value changed,
// its edit ended): listeners by id, called in the order they were added.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ardel::engine {

class TextEvent {
public:
    using Listener = std::function<void(const std::string&)>;
    // Returns an id for RemoveListener.
    std::uint64_t AddListener(Listener listener) {
        m_listeners.emplace_back(m_next, std::move(listener));
        return m_next++;
    }
    void RemoveListener(std::uint64_t id) {
        std::erase_if(m_listeners, [id](const auto& p) { return p.first == id; });
    }
    void RemoveAllListeners() { m_listeners.clear(); }
    std::size_t listenerCount() const { return m_listeners.size(); }
    // A copy runs: a listener may add or remove listeners while it runs.
    void Invoke(const std::string& text) const {
        auto listeners = m_listeners;
        for (auto& [id, fn] : listeners) {
            if (fn) fn(text);
        }
    }

private:
    std::vector<std::pair<std::uint64_t, Listener>> m_listeners;
    std::uint64_t m_next = 1;
};

}  // namespace ardel::engine
