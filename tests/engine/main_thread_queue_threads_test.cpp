// Cross-thread entry points: work posted to the main-thread queue from four
// threads runs once each, on the main thread; a singleton first asked for by
// eight threads at once is built once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/scene/engine.h"
#include "core/singleton.h"

namespace ardel::engine {
namespace {

TEST(MainThreadQueueThreads, WorkFromOtherThreadsRunsOnTheMainThreadOnce) {
    Engine engine(std::make_unique<FixedClock>(0.02));
    constexpr int kThreads = 4, kEach = 2000;
    int ran = 0;  // touched on the main thread only
    const auto mainId = std::this_thread::get_id();
    std::atomic<int> wrongThread{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                engine.mainThread().Post([&] {
                    if (std::this_thread::get_id() != mainId) wrongThread.fetch_add(1);
                    ++ran;
                });
            }
            finished.fetch_add(1);
        });
    }
    while (finished.load() < kThreads) engine.Tick();
    for (auto& w : workers) w.join();
    engine.Tick();
    EXPECT_EQ(ran, kThreads * kEach);
    EXPECT_EQ(wrongThread.load(), 0);
}

struct Shared {
    static inline std::atomic<int> built{0};
    Shared() { built.fetch_add(1); }
};

TEST(SingletonThreads, FirstRequestsFromManyThreadsBuildOneInstance) {
    SingletonManager::DestroyAllSingleton();
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<Shared>> got(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&got, i] { got[static_cast<std::size_t>(i)] = SingletonBase<Shared>::GetInstance(); });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(Shared::built.load(), 1);
    for (auto& g : got) EXPECT_EQ(g, got[0]);
    EXPECT_EQ(SingletonManager::count(), 1u);
    SingletonManager::DestroyAllSingleton();
}

}  // namespace
}  // namespace ardel::engine
