// Errors that repeat print once, and their counts at most once a second.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/base/log.h"

namespace ardel::engine {
namespace {

using ::testing::HasSubstr;

double g_now = 0;
// Takes no argument, so the time it returns (in seconds) lives outside the fixture and has to be
// set anew for each test.
double FakeNow() { return g_now; }

class LogRepeatTest : public ::testing::Test {
public:
    LogRepeatTest() {
        // Comes before the sink is set, because forgetting prints pending counts, and those of an
        // earlier test must not land in printed.
        Log::ForgetRepeats();
        g_now = 1000;
        Log::SetRepeatClock(&FakeNow);
        Log::SetSink([this](const LogEntry& e) { printed.push_back(e); });
        listener = Log::AddListener([this](const LogEntry&) { ++heard; });
    }
    ~LogRepeatTest() override {
        // The listener and the sink hold this, so both must go before the members do. Repeats are
        // forgotten while the sink is still set, so a pending count ends up in printed and not in
        // the output that follows.
        Log::RemoveListener(listener);
        Log::ForgetRepeats();
        Log::SetSink({});
        Log::SetRepeatClock(nullptr);
    }
    // The counts the printed count lines add up to.
    std::uint64_t Counted() const {
        std::uint64_t sum = 0;
        // Matches "1 more time" as well as "64 more times"; lines printed in full don't match and
        // add nothing.
        static const std::regex kCount("^the same error ([0-9]+) more times?: ");
        for (const auto& e : printed) {
            std::smatch m;
            if (std::regex_search(e.condition, m, kCount)) sum += std::stoull(m[1]);
        }
        return sum;
    }
    // Compares the whole message, so a count line, which has the message after a prefix, is left
    // out.
    std::size_t Full(const std::string& message) const {
        std::size_t n = 0;
        for (const auto& e : printed) n += e.condition == message ? 1 : 0;
        return n;
    }
    std::vector<LogEntry> printed;
    int heard = 0;
    std::uint64_t listener = 0;
};

TEST_F(LogRepeatTest, AnErrorEveryFrameIsPrintedOnceThenCountedEachSecond) {
    // A second and a half of frames at 64 a second (a step the clock adds up exactly).
    for (int frame = 0; frame < 96; ++frame) {
        Log::Error("game/bad.lua:2: boom", "stack traceback:\n\tgame/bad.lua:2: in function 'Update'");
        Log::ReportRepeats();
        // Frame n is reported at 1000 + n/64 seconds. Frame 0 prints in full; frame 64 is reported
        // at 1001 with 64 repeats behind it (frames 1 to 64); frames 65 to 95 leave 31 pending at
        // 1001.5.
        g_now += 1.0 / 64;
    }
    EXPECT_EQ(Full("game/bad.lua:2: boom"), 1u);
    EXPECT_EQ(heard, 96) << "listeners (the console, --strict) still get every line";
    // A count line once a second went by, naming the error.
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[1].condition, "the same error 64 more times: game/bad.lua:2: boom");
    EXPECT_EQ(printed[1].type, LogType::Error);
    EXPECT_EQ(printed[1].stackTrace, "") << "a count line has no traceback";
    // The error stopped half a second ago: its last count comes a second after the one before.
    Log::ReportRepeats();
    EXPECT_EQ(printed.size(), 2u) << "not yet";
    g_now += 0.5;
    Log::ReportRepeats();
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[2].condition, "the same error 31 more times: game/bad.lua:2: boom");
    // Passing true brings out pending counts without waiting for the second to pass. None are
    // left, so the sum stays 64 + 31 = 95, the 96 errors less the one printed in full.
    Log::ReportRepeats(true);
    EXPECT_EQ(Counted(), 95u) << "nothing is counted twice";
}

TEST_F(LogRepeatTest, WhatMakesTwoLinesTheSameError) {
    struct Line {
        LogType type;
        const char* message;
        const char* trace;
    };
    struct Case {
        const char* name;
        Line first, second;
        bool secondPrinted;
    };
    const Line error{LogType::Error, "a.lua:1: x", "trace 1"};
    const Case cases[] = {
        {"the same line", error, error, false},
        {"another traceback (another site)", error, {LogType::Error, "a.lua:1: x", "trace 2"}, true},
        {"another message", error, {LogType::Error, "a.lua:1: y", "trace 1"}, true},
        {"an exception, not an error", error, {LogType::Exception, "a.lua:1: x", "trace 1"}, true},
        {"the same exception", {LogType::Exception, "e", "t"}, {LogType::Exception, "e", "t"}, false},
        {"warnings repeat in full", {LogType::Warning, "careful", ""}, {LogType::Warning, "careful", ""}, true},
        {"information lines repeat in full", {LogType::Log, "hello", ""}, {LogType::Log, "hello", ""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share lines, so without this an error from an earlier case would make the
        // first line here a repeat. Forgetting may print a pending count, which the clear below
        // drops along with the first line.
        Log::ForgetRepeats();
        Log::Write(c.first.type, c.first.message, c.first.trace);
        printed.clear();
        Log::Write(c.second.type, c.second.message, c.second.trace);
        EXPECT_EQ(printed.size(), c.secondPrinted ? 1u : 0u);
    }
}

TEST_F(LogRepeatTest, ForgettingPrintsThePendingCountAndTheNextOnePrintsInFull) {
    Log::Error("e");
    Log::Error("e");
    Log::Error("e");
    ASSERT_EQ(printed.size(), 1u);
    Log::ForgetRepeats();  // a new script environment, say
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[1].condition, "the same error 2 more times: e");
    // The error counts as new after the forgetting, so this one prints in full and leaves nothing
    // pending.
    Log::Error("e");
    EXPECT_EQ(Full("e"), 2u);
    Log::Error("multi\nline");
    Log::Error("multi\nline");
    Log::ReportRepeats(true);
    EXPECT_EQ(printed.back().condition, "the same error 1 more time: multi") << "the count names the first line";
}

}  // namespace
}  // namespace ardel::engine
