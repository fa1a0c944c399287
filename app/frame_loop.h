#pragma once
// The frame loop shared by `ardel run` and `ardel lua`: bounded or real-time
// frames, a wall-clock time-out, and --strict (the first script error ends
// the run).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ardel::engine {
class Engine;
}

namespace ardel::app {

// Exit code of a run ended by --timeout, as timeout(1) uses.
inline constexpr int kTimeoutExit = 124;

// Watches the log for script errors (exceptions reported by the engine, a
// failing Update, a failing callback) while it lives.
class ErrorWatch {
public:
    ErrorWatch();
    ~ErrorWatch();
    ErrorWatch(const ErrorWatch&) = delete;
    ErrorWatch& operator=(const ErrorWatch&) = delete;
    bool failed() const { return m_state->failed.load(); }

private:
    struct State {
        std::atomic<bool> failed{false};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::uint64_t m_listener = 0;
};

struct LoopOptions {
    long frames = -1;        // >= 0: exactly this many frames, as fast as possible
    double frameTime = 1.0 / 60.0;  // pacing of real-time frames
    double timeout = 0;      // > 0: wall-clock seconds before the run gives up
    const ErrorWatch* strict = nullptr;  // set: the first script error ends the run
    // Called after each frame with its number (1 for the first): dumps, snapshots.
    std::function<void(long frame)> afterFrame;
};

struct LoopResult {
    int exitCode = 0;
    long frames = 0;
    double wallSeconds = 0;
};

// Ticks frames until the frame count is reached, a script asks to quit, the
// process is interrupted (SIGINT, SIGTERM), --strict sees an error or the
// time-out passes; the last two print one "ardel: ..." line.
LoopResult RunFrames(engine::Engine& engine, const LoopOptions& options);

// "ardel: stopped at the first script error (--strict)" when the watch saw
// one; returns whether it did.
bool ReportStrictFailure(const ErrorWatch* strict);

// Plain-number option parsing with messages such as "--frames must be 0 or
// more"; throw UsageError.
long ParseCount(const std::string& option, const std::string& text);
double ParseSeconds(const std::string& option, const std::string& text);

}  // namespace ardel::app
