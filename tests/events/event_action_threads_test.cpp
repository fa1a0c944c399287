// EventAction under concurrent use: threads subscribe and remove listeners,
// or add once-listeners, while others emit; afterwards every change is there
// and each once-listener has fired exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "events/event_action.h"

namespace ardel {
namespace {

// Threads subscribe and remove their own listeners while others emit; every
// change must survive the races (a lost compare-and-swap would drop one).
TEST(EventActionThreadsTest, ConcurrentChangesLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 300;
    struct Slot {
        std::atomic<int> hits{0};
        void Hit(int) { hits.fetch_add(1, std::memory_order_relaxed); }
    };
    std::vector<Slot> slots(kThreads * kPerThread);
    EventAction<int> action;
    using L = EventAction<int>::ListenerType;

    std::atomic<bool> done{false};
    std::vector<std::thread> emitters;
    for (int e = 0; e < 2; ++e) {
        emitters.emplace_back([&] {
            while (!done.load()) {
                action.Emit(1);
            }
        });
    }
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                Slot& slot = slots[t * kPerThread + i];
                action.On(L::Bind<&Slot::Hit>(&slot));
                action.On(L::Bind<&Slot::Hit>(&slot));
                // Odd slots end with no subscription, even ones with one.
                action.RemoveListener(L::Bind<&Slot::Hit>(&slot));
                if (i % 2 == 1) {
                    action.RemoveListener(L::Bind<&Slot::Hit>(&slot));
                }
            }
        });
    }
    for (auto& w : writers) {
        w.join();
    }
    done = true;
    for (auto& e : emitters) {
        e.join();
    }

    ASSERT_EQ(action.Listeners()->size(), static_cast<std::size_t>(kThreads * kPerThread / 2));
    for (auto& slot : slots) {
        slot.hits = 0;
    }
    action.Emit(1);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i].hits.load(), (i % kPerThread) % 2 == 0 ? 1 : 0) << "slot " << i;
    }
}

// Once-subscriptions added from several threads while one thread emits:
// each fires exactly once, and none is left afterwards.
TEST(EventActionThreadsTest, ConcurrentOnceSubscriptionsAllFireAndLeave) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::atomic<int>> hits(kThreads * kPerThread);
    EventAction<int> action;
    std::atomic<bool> done{false};
    std::thread emitter([&] {
        while (!done.load()) {
            action.Emit(0);
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                auto& counter = hits[t * kPerThread + i];
                action.Once([&counter](int) { counter.fetch_add(1); });
            }
        });
    }
    for (auto& w : writers) {
        w.join();
    }
    done = true;
    emitter.join();
    action.Emit(0);
    EXPECT_TRUE(action.Listeners()->empty());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].load(), 1) << "once-listener " << i;
    }
}

}  // namespace
}  // namespace ardel
