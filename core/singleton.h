#pragma once
// Lazily created process-wide instances of plain classes, and the list that
// can forget them all at once.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/atomic_shared_ptr.h"

namespace ardel {

class SingletonManager {
public:
    using VoidDelegate = std::function<void()>;

    static void RegSingleton(VoidDelegate fun);
    // Calls every registered callback in registration order, then empties the
    // list. If a callback throws, the error propagates and the list stays as it was.
    static void DestroyAllSingleton();
    static std::size_t count();

private:
    static std::mutex s_lock;  // guards m_singletonList: first requests may come from several threads
    static std::vector<VoidDelegate> m_singletonList;
};

template <class T>
class SingletonBase {
public:
    // Created on first call, under lockHelper. Callers share ownership, so an
    // instance forgotten by Destroy() stays valid for whoever still holds it.
    static std::shared_ptr<T> GetInstance() {
        if (auto instance = m_instance.load()) return instance;
        std::lock_guard guard(lockHelper);
        auto instance = m_instance.load();
        if (!instance) {
            instance = std::make_shared<T>();
            m_instance.store(instance);
            SingletonManager::RegSingleton(&SingletonBase<T>::Destroy);
        }
        return instance;
    }

    // Forgets the instance; the next GetInstance builds a new one.
    static void Destroy() { m_instance.store(nullptr); }

private:
    static inline engine::AtomicSharedPtr<T> m_instance;
    static inline std::mutex lockHelper;
};

}  // namespace ardel
