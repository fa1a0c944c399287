// Lines logged on other threads (HTTP workers, socket I/O threads) reach the
// console through the main thread, while the main thread keeps logging and
// ticking: none is lost, and the list is only touched on the main thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "platform/console/console.h"

namespace ardel::Kiv {
namespace {

TEST(ConsoleThreadsTest, LinesFromOtherThreadsAreRecordedOnTheMainThread) {
    Console::s_logs.clear();
    Console::s_instance = nullptr;
    engine::Log::SetSink([](const engine::LogEntry&) {});
    {
        engine::Engine engine{std::make_unique<engine::FixedClock>(1.0 / 60)};
        engine.CreateObject("Ardel");
        Console* console = Console::GetInstance();
        console->restrictLogCount = false;
        Console::s_logs.clear();

        constexpr int kThreads = 3, kLines = 200;
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t) {
            workers.emplace_back([t] {
                for (int i = 0; i < kLines; ++i) engine::Log::Info("worker " + std::to_string(t) + " " + std::to_string(i));
            });
        }
        for (int i = 0; i < 50; ++i) {
            engine::Log::Info("main " + std::to_string(i));
            engine.Tick();
        }
        for (auto& w : workers) w.join();
        engine.Tick();

        std::size_t fromWorkers = 0, fromMain = 0;
        for (const auto& l : Console::s_logs) {
            if (l.message.starts_with("worker ")) ++fromWorkers;
            if (l.message.starts_with("main ")) ++fromMain;
        }
        EXPECT_EQ(fromWorkers, static_cast<std::size_t>(kThreads * kLines));
        EXPECT_EQ(fromMain, 50u);
        // Each worker's own lines keep their order.
        int last = -1;
        for (const auto& l : Console::s_logs) {
            if (!l.message.starts_with("worker 1 ")) continue;
            const int n = std::stoi(l.message.substr(9));
            EXPECT_GT(n, last);
            last = n;
        }

        // Once the console is gone, a late line from a thread is simply not recorded.
        engine.DestroyImmediate(console->sceneObject());
        std::thread([] { engine::Log::Info("after the console"); }).join();
        engine.Tick();
        EXPECT_TRUE(std::none_of(Console::s_logs.begin(), Console::s_logs.end(),
                                 [](const Console::Log& l) { return l.message == "after the console"; }));
    }
    engine::Log::SetSink({});
    Console::s_logs.clear();
    Console::s_instance = nullptr;
}

}  // namespace
}  // namespace ardel::Kiv
