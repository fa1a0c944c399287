#pragma once
// AtomicSharedPtr<T>: a shared pointer field that threads load and
// compare-and-swap as a whole.
//
// It takes the same approach as the standard library's atomic<shared_ptr>
// (a one-word flag held only while the pointer is copied or swapped, never
// while callers build values or run code), with the release on every unlock
// that libstdc++ 12 leaves out of load(); without it a load and a later swap
// race on the pointer, and ThreadSanitizer says so.
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace ardel::engine {

template <class T>
class AtomicSharedPtr {
public:
    AtomicSharedPtr() = default;
    explicit AtomicSharedPtr(std::shared_ptr<T> value) : m_value(std::move(value)) {}
    AtomicSharedPtr(const AtomicSharedPtr&) = delete;
    AtomicSharedPtr& operator=(const AtomicSharedPtr&) = delete;

    std::shared_ptr<T> load() const {
        Guard guard(m_busy);
        return m_value;
    }

    void store(std::shared_ptr<T> desired) {
        std::shared_ptr<T> old;  // released after the flag is dropped: it may run destructors
        Guard guard(m_busy);
        old = std::exchange(m_value, std::move(desired));
    }

    // Installs `desired` when the field still holds `expected`; otherwise
    // copies the current value into `expected` and returns false.
    bool compare_exchange(std::shared_ptr<T>& expected, std::shared_ptr<T> desired) {
        std::shared_ptr<T> old;  // released after the flag is dropped: it may run destructors
        Guard guard(m_busy);
        if (m_value != expected) {
            old = std::exchange(expected, m_value);
            return false;
        }
        old = std::exchange(m_value, std::move(desired));
        return true;
    }

private:
    class Guard {
    public:
        explicit Guard(std::atomic<bool>& busy) : m_flag(busy) {
            for (int spins = 0; m_flag.exchange(true, std::memory_order_acquire);) {
                while (m_flag.load(std::memory_order_relaxed)) {
                    if (++spins > 64) {
                        std::this_thread::yield();
                    }
                }
            }
        }
        ~Guard() { m_flag.store(false, std::memory_order_release); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        std::atomic<bool>& m_flag;
    };

    mutable std::atomic<bool> m_busy{false};
    std::shared_ptr<T> m_value;
};

}  // namespace ardel::engine
