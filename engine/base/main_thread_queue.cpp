#include "engine/base/main_thread_queue.h"

#include "engine/base/log.h"

namespace ardel::engine {

void MainThreadQueue::Post(std::function<void()> work) {
    std::lock_guard guard(m_lock);
    m_pending.push_back(std::move(work));
}

std::size_t MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard guard(m_lock);
        batch.swap(m_pending);
    }
    for (auto& work : batch) {
        try {
            work();
        } catch (...) {
            Log::Exception(std::current_exception());
        }
    }
    return batch.size();
}

std::size_t MainThreadQueue::pending() const {
    std::lock_guard guard(m_lock);
    return m_pending.size();
}

}  // namespace ardel::engine
