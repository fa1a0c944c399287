#include "core/singleton.h"

namespace ardel {

std::mutex SingletonManager::s_lock;
std::vector<SingletonManager::VoidDelegate> SingletonManager::m_singletonList;

void SingletonManager::RegSingleton(VoidDelegate fun) {
    std::lock_guard guard(s_lock);
    m_singletonList.push_back(std::move(fun));
}

void SingletonManager::DestroyAllSingleton() {
    std::vector<VoidDelegate> snapshot;
    {
        std::lock_guard guard(s_lock);
        snapshot = m_singletonList;
    }
    // Called outside the lock: a callback may itself request a singleton.
    for (auto& fun : snapshot) fun();
    std::lock_guard guard(s_lock);
    m_singletonList.erase(m_singletonList.begin(),
                          m_singletonList.begin() + static_cast<std::ptrdiff_t>(
                                                        std::min(snapshot.size(), m_singletonList.size())));
}

std::size_t SingletonManager::count() {
    std::lock_guard guard(s_lock);
    return m_singletonList.size();
}

}  // namespace ardel
