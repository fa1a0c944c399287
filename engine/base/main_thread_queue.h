#pragma once
// Work that other threads hand to the main thread. Post() may be called from
// any thread; Drain() runs on the main thread once per frame. Work posted while
// draining runs in the next frame.
#include <functional>
#include <mutex>
#include <vector>

namespace ardel::engine {

class MainThreadQueue {
public:
    void Post(std::function<void()> work);
    // Runs what was posted before the call; returns how many ran.
    std::size_t Drain();
    std::size_t pending() const;

private:
    mutable std::mutex m_lock;  // guards m_pending
    std::vector<std::function<void()>> m_pending;
};

}  // namespace ardel::engine
