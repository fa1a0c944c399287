// Errors that repeat on several threads at once: printed once, every repeat counted.
#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"

namespace ardel::engine {
namespace {

TEST(LogRepeatThreadsTest, ThreadsLoggingOneErrorPrintItOnceAndCountTheRest) {
    std::mutex lock;
    std::vector<std::string> printed;
    Log::ForgetRepeats();
    Log::SetSink([&](const LogEntry& e) {
        // Errors come from four threads, so the sink guards printed itself.
        std::lock_guard guard(lock);
        printed.push_back(e.condition);
    });
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < kEach; ++i) {
                Log::Error("worker failed", "trace");
                // Reports run in between the errors of the other threads. Where the count is cut
                // into lines depends on timing, so the test adds the lines up instead of matching
                // each.
                if (i % 50 == 0) Log::ReportRepeats();
            }
        });
    }
    for (auto& t : threads) t.join();
    // After the joins no error can follow, so this brings out the last of the 1999 repeats (4 *
    // 500 - 1). The sink goes next, since it holds references to locals.
    Log::ReportRepeats(true);
    Log::SetSink({});
    std::size_t full = 0;
    std::uint64_t counted = 0;
    static const std::regex kCount("^the same error ([0-9]+) more times?: worker failed$");
    for (const auto& line : printed) {
        std::smatch m;
        if (line == "worker failed") ++full;
        if (std::regex_match(line, m, kCount)) counted += std::stoull(m[1]);
    }
    EXPECT_EQ(full, 1u);
    EXPECT_EQ(counted, static_cast<std::uint64_t>(kThreads * kEach - 1));
    Log::ForgetRepeats();
}

}  // namespace
}  // namespace ardel::engine
