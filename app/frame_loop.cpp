#include "app/frame_loop.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>

#include <unistd.h>

#include "app/command.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"

namespace ardel::app {
namespace {

std::atomic<bool> g_stop{false};

// Seconds a frame gets to end after Ctrl-C or SIGTERM before the process goes anyway.
constexpr unsigned kStopGraceSeconds = 3;

void Say(const char* text) {
    std::size_t n = 0;
    while (text[n]) ++n;
    // Best effort: nothing to do in a signal handler if stderr is gone.
    if (::write(STDERR_FILENO, text, n) < 0) return;
}

// The loop stops after the frame in progress. A frame that never ends (a
// script stuck in a loop) must not keep the process: a second signal, or
// the grace running out, ends it at once. Only async-signal-safe calls here.
void OnSignal(int sig) {
    if (g_stop.exchange(true)) {
        Say("ardel: stopped at once (second signal)\n");
        ::_exit(128 + sig);
    }
    ::alarm(kStopGraceSeconds);
}

void OnGraceOver(int) {
    Say("ardel: the frame did not end within 3 s of the signal; stopped\n");
    ::_exit(128 + SIGTERM);
}

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", s);
    return buf;
}

}  // namespace

ErrorWatch::ErrorWatch() {
    // Log listeners run on the thread that logged (an HTTP worker, say): the
    // flag is atomic and shared, so a late line after destruction is harmless.
    m_listener = engine::Log::AddListener([state = m_state](const engine::LogEntry& entry) {
        if (entry.type == engine::LogType::Exception) state->failed.store(true);
    });
}

ErrorWatch::~ErrorWatch() { engine::Log::RemoveListener(m_listener); }

bool ReportStrictFailure(const ErrorWatch* strict) {
    if (!strict || !strict->failed()) return false;
    std::fflush(stdout);
    std::fputs("ardel: stopped at the first script error (--strict)\n", stderr);
    return true;
}

LoopResult RunFrames(engine::Engine& engine, const LoopOptions& options) {
    LoopResult result;
    if (ReportStrictFailure(options.strict)) {
        result.exitCode = 1;
        return result;
    }
    g_stop.store(false);
    auto oldInt = std::signal(SIGINT, OnSignal);
    auto oldTerm = std::signal(SIGTERM, OnSignal);
    auto oldAlarm = std::signal(SIGALRM, OnGraceOver);
    const bool bounded = options.frames >= 0;
    const auto start = std::chrono::steady_clock::now();
    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(options.frameTime));
    const auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(options.timeout));
    auto next = start;
    bool timedOut = false;
    while (!g_stop.load() && !engine.quitRequested() && (!bounded || result.frames < options.frames)) {
        if (options.timeout > 0 && std::chrono::steady_clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        engine.Tick();
        ++result.frames;
        if (options.afterFrame) options.afterFrame(result.frames);
        if (ReportStrictFailure(options.strict)) {
            result.exitCode = 1;
            break;
        }
        if (!bounded) {
            // Real time: pace the loop at the frame rate instead of spinning.
            next += frame;
            auto now = std::chrono::steady_clock::now();
            if (options.timeout > 0 && next > deadline) next = deadline;
            if (next > now) {
                std::this_thread::sleep_until(next);
            } else {
                next = now;
            }
        }
    }
    ::alarm(0);
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    std::signal(SIGALRM, oldAlarm);
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.exitCode != 0) return result;
    if (engine.quitRequested()) {
        result.exitCode = engine.exitCode();
    } else if (timedOut) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "ardel: timed out after %s s (--timeout): no script called os.exit or CS.Application.Quit\n",
                     Seconds(options.timeout).c_str());
        result.exitCode = kTimeoutExit;
    }
    return result;
}

long ParseCount(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    long value = -1;
    try {
        value = std::stol(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || used == 0) throw UsageError(option + " must be a whole number, not '" + text + "'");
    if (value < 0) throw UsageError(option + " must be 0 or more");
    return value;
}

double ParseSeconds(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || used == 0 || !std::isfinite(value)) {
        throw UsageError(option + " must be a number of seconds, not '" + text + "'");
    }
    if (value <= 0) throw UsageError(option + " must be more than 0");
    return value;
}

}  // namespace ardel::app
