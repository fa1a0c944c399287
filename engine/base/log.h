#pragma once
// The engine log. Every line goes to the sink (stderr by default) and to the
// listeners of the log event; the in-game console listens there.
// Safe to call from any thread; listeners run on the thread that logged.
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ardel::engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

std::string_view LogTypeName(LogType type);

struct LogEntry {
    std::string condition;   // the message
    std::string stackTrace;  // may be empty
    LogType type = LogType::Log;
};

// An exception that carries a stack trace of its own (a script traceback, say).
class TracedError : public std::runtime_error {
public:
    TracedError(const std::string& message, std::string stackTrace)
        : std::runtime_error(message), m_stackTrace(std::move(stackTrace)) {}
    const std::string& stackTrace() const { return m_stackTrace; }

private:
    std::string m_stackTrace;
};

class Log {
public:
    using Listener = std::function<void(const LogEntry&)>;
    using Sink = std::function<void(const LogEntry&)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message, std::string_view stackTrace = {});
    // Logs an exception: its message, and its stack trace when it carries one.
    static void Exception(const std::exception& error);
    static void Exception(std::exception_ptr error);
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});
    // Publishes an entry the caller put together itself (a hot path that
    // builds its line in a buffer of its own), without copying it.
    static void Write(const LogEntry& entry);

    // Information lines (LogType::Log) can be switched off; warnings and
    // errors always go out. Code that spends work putting an information
    // line together asks InfoEnabled() first.
    static void SetInfoEnabled(bool enabled);
    static bool InfoEnabled();

    // The log event. Returns an id for RemoveListener.
    static std::uint64_t AddListener(Listener listener);
    static void RemoveListener(std::uint64_t id);

    // An error, assert or exception line whose message and stack trace were
    // printed before (a script failing in Update every frame) is not printed
    // again: its repeats are counted and printed as one line, "the same error
    // N more times: MESSAGE", at most once a second per error. Listeners still
    // get every line. ReportRepeats prints the counts that are due (the
    // engine calls it once a frame; `all` prints every pending count, as
    // happens at exit); ForgetRepeats prints the pending counts and forgets
    // what was printed, so the next occurrence prints in full again.
    static void ReportRepeats(bool all = false);
    static void ForgetRepeats();
    // The clock of the once-a-second rule, in seconds; null restores the
    // steady clock.
    static void SetRepeatClock(double (*now)());

    // Replaces where lines are printed; an empty sink restores stderr.
    static void SetSink(Sink sink);
    // Prints to stderr the way ardel run does.
    static void WriteToStderr(const LogEntry& entry);
};

}  // namespace ardel::engine
