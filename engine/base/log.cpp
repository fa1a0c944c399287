#include "engine/base/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ardel::engine {

namespace {

struct ListenerSlot {
    std::uint64_t id;
    Log::Listener fn;
};
using ListenerList = std::vector<ListenerSlot>;

struct LogState {
    std::mutex lock;  // guards sink, listeners and nextId
    Log::Sink sink;
    std::shared_ptr<const ListenerList> listeners = std::make_shared<ListenerList>();
    std::uint64_t nextId = 1;
    // Bumped on every change of sink or listeners, so that a thread can
    // keep its own copy of both and look at them without the lock.
    std::atomic<std::uint64_t> version{1};
};

// Never destroyed: threads that outlive main (a client's I/O thread at exit)
// may still log while static objects are being torn down.
LogState& State() {
    static auto* state = new LogState;
    return *state;
}

// A listener that logs must not recurse into itself forever.
thread_local int t_depth = 0;

// Errors printed once: the repeats of each are counted until reported.
struct Repeat {
    LogType type = LogType::Error;
    std::string head;         // the message's first line, for the count line
    std::uint64_t count = 0;  // repeats not reported yet
    double lastReport = 0;    // when the error or its count was last printed
};

// Distinct errors remembered; past this, what is pending is reported and
// the table starts afresh (an error seen before then prints in full again).
constexpr std::size_t kMaxRepeats = 1024;
constexpr double kRepeatInterval = 1.0;

struct RepeatState {
    std::mutex lock;  // guards repeats
    std::unordered_map<std::string, Repeat> repeats;  // by type, message and stack trace
    std::atomic<bool> pending{false};  // some count is unreported
    std::atomic<double (*)()> clock{nullptr};
};

RepeatState& Repeats() {
    static auto* state = new RepeatState;  // never destroyed, as State()
    return *state;
}

double Now() {
    if (auto* clock = Repeats().clock.load()) return clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool Repeatable(LogType type) {
    return type == LogType::Error || type == LogType::Exception || type == LogType::Assert;
}

std::string CountLine(const Repeat& r) {
    return "the same error " + std::to_string(r.count) + (r.count == 1 ? " more time: " : " more times: ") + r.head;
}

// Takes the counts that are due (every one when `all`) out of the table.
std::vector<LogEntry> TakeDue(RepeatState& rs, bool all, double now) {
    std::vector<LogEntry> out;
    bool stillPending = false;
    for (auto& [key, r] : rs.repeats) {
        if (r.count == 0) continue;
        if (all || now - r.lastReport >= kRepeatInterval) {
            out.push_back({CountLine(r), {}, r.type});
            r.count = 0;
            r.lastReport = now;
        } else {
            stillPending = true;
        }
    }
    rs.pending.store(stillPending, std::memory_order_relaxed);
    return out;
}

void Print(const LogEntry& entry, bool useSink = true) {
    Log::Sink sink;
    if (useSink) {
        auto& st = State();
        std::lock_guard guard(st.lock);
        sink = st.sink;
    }
    if (sink) {
        sink(entry);
    } else {
        Log::WriteToStderr(entry);
    }
}

// At exit the counts still pending go to stderr (a sink may be gone by then).
void ReportAtExit() {
    auto& rs = Repeats();
    if (!rs.pending.load()) return;
    std::vector<LogEntry> due;
    {
        std::lock_guard guard(rs.lock);
        due = TakeDue(rs, true, Now());
    }
    for (const auto& e : due) Print(e, false);
}

// Says whether the line is printed; a repeat is counted instead, and a count
// that is due comes back in `due`.
bool FirstOrDue(const LogEntry& entry, std::vector<LogEntry>& due) {
    auto& rs = Repeats();
    std::string key;
    key.reserve(entry.condition.size() + entry.stackTrace.size() + 2);
    key += static_cast<char>('0' + static_cast<int>(entry.type));
    key += entry.condition;
    key += '\0';
    key += entry.stackTrace;
    const double now = Now();
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(&ReportAtExit); });
    std::lock_guard guard(rs.lock);
    if (auto it = rs.repeats.find(key); it != rs.repeats.end()) {
        Repeat& r = it->second;
        ++r.count;
        if (now - r.lastReport >= kRepeatInterval) {
            due.push_back({CountLine(r), {}, r.type});
            r.count = 0;
            r.lastReport = now;
        } else {
            rs.pending.store(true, std::memory_order_relaxed);
        }
        return false;
    }
    if (rs.repeats.size() >= kMaxRepeats) {
        due = TakeDue(rs, true, now);
        rs.repeats.clear();
    }
    Repeat r;
    r.type = entry.type;
    r.head = entry.condition.substr(0, entry.condition.find('\n'));
    r.lastReport = now;
    rs.repeats.emplace(std::move(key), std::move(r));
    return true;
}

}  // namespace

std::string_view LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

void Log::WriteToStderr(const LogEntry& entry) {
    std::string line;
    switch (entry.type) {
        case LogType::Log: break;
        case LogType::Warning: line = "Warning: "; break;
        case LogType::Error: line = "Error: "; break;
        case LogType::Assert: line = "Assert: "; break;
        case LogType::Exception: line = "Exception: "; break;
    }
    line += entry.condition;
    line += '\n';
    // A Lua traceback starts with the message itself; print it once.
    std::string_view trace = entry.stackTrace;
    if (trace.starts_with(entry.condition) && trace.substr(entry.condition.size()).starts_with('\n')) {
        trace.remove_prefix(entry.condition.size() + 1);
    }
    if (!trace.empty()) {
        line += trace;
        if (line.back() != '\n') line += '\n';
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void Log::Info(std::string_view message) { Write(LogType::Log, message); }
void Log::Warning(std::string_view message) { Write(LogType::Warning, message); }
void Log::Error(std::string_view message, std::string_view stackTrace) {
    Write(LogType::Error, message, stackTrace);
}

void Log::Exception(const std::exception& error) {
    if (auto* traced = dynamic_cast<const TracedError*>(&error)) {
        Write(LogType::Exception, traced->what(), traced->stackTrace());
    } else {
        Write(LogType::Exception, error.what());
    }
}

void Log::Exception(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        Exception(e);
    } catch (...) {
        Write(LogType::Exception, "unknown exception");
    }
}

namespace {
std::atomic<bool> s_infoEnabled{true};
}  // namespace

void Log::SetInfoEnabled(bool enabled) { s_infoEnabled.store(enabled, std::memory_order_relaxed); }
bool Log::InfoEnabled() { return s_infoEnabled.load(std::memory_order_relaxed); }

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    if (type == LogType::Log && !InfoEnabled()) return;
    Write(LogEntry{std::string(message), std::string(stackTrace), type});
}

namespace {

// Set when this thread's snapshot is gone (thread exit): a thread-local
// object destroyed later may still log, and then takes the slow path.
thread_local bool t_snapshotGone = false;

// This thread's copy of the sink and the listeners, as of `version`.
struct Snapshot {
    std::uint64_t version = 0;
    Log::Sink sink;
    std::shared_ptr<const ListenerList> listeners;
    ~Snapshot() { t_snapshotGone = true; }
};

void Publish(const LogEntry& entry, const Log::Sink& sink, const ListenerList& listeners) {
    // A repeated error is counted instead of printed; a count that is due
    // prints after it. Listeners hear every entry.
    // The entry goes out as it is, never copied: an information line may
    // quote a whole message.
    auto print = [&sink](const LogEntry& line) {
        if (sink) {
            sink(line);
        } else {
            Log::WriteToStderr(line);
        }
    };
    std::vector<LogEntry> due;
    if (!Repeatable(entry.type) || FirstOrDue(entry, due)) print(entry);
    for (const auto& line : due) print(line);
    if (t_depth > 4) return;
    ++t_depth;
    for (const auto& slot : listeners) {
        try {
            slot.fn(entry);
        } catch (...) {
            // A failing listener must not take the caller down with it.
        }
    }
    --t_depth;
}

}  // namespace

void Log::Write(const LogEntry& entry) {
    if (entry.type == LogType::Log && !InfoEnabled()) return;
    auto& st = State();
    thread_local bool t_writing = false;
    if (t_writing || t_snapshotGone) {
        // Logging from a sink or a listener: the outer call is using this
        // thread's snapshot, so this one takes copies of its own (so does a
        // thread past the end of its snapshot).
        Sink sink;
        std::shared_ptr<const ListenerList> listeners;
        {
            std::lock_guard guard(st.lock);
            sink = st.sink;
            listeners = st.listeners;
        }
        Publish(entry, sink, *listeners);
        return;
    }
    thread_local Snapshot t_snapshot;
    if (t_snapshot.version != st.version.load(std::memory_order_acquire)) {
        std::lock_guard guard(st.lock);
        t_snapshot.sink = st.sink;
        t_snapshot.listeners = st.listeners;
        t_snapshot.version = st.version.load(std::memory_order_relaxed);
    }
    struct Writing {
        bool& flag;
        ~Writing() { flag = false; }
    } writing{t_writing};
    t_writing = true;
    Publish(entry, t_snapshot.sink, *t_snapshot.listeners);
}


void Log::ReportRepeats(bool all) {
    auto& rs = Repeats();
    if (!rs.pending.load(std::memory_order_relaxed)) return;
    std::vector<LogEntry> due;
    {
        std::lock_guard guard(rs.lock);
        due = TakeDue(rs, all, Now());
    }
    for (const auto& e : due) Print(e);
}

void Log::ForgetRepeats() {
    auto& rs = Repeats();
    std::vector<LogEntry> due;
    {
        std::lock_guard guard(rs.lock);
        due = TakeDue(rs, true, Now());
        rs.repeats.clear();
    }
    for (const auto& e : due) Print(e);
}

void Log::SetRepeatClock(double (*now)()) { Repeats().clock.store(now); }

std::uint64_t Log::AddListener(Listener listener) {
    auto& st = State();
    std::lock_guard guard(st.lock);
    auto next = std::make_shared<ListenerList>(*st.listeners);
    std::uint64_t id = st.nextId++;
    next->push_back({id, std::move(listener)});
    st.listeners = std::move(next);
    st.version.fetch_add(1, std::memory_order_release);
    return id;
}

void Log::RemoveListener(std::uint64_t id) {
    auto& st = State();
    std::lock_guard guard(st.lock);
    auto next = std::make_shared<ListenerList>();
    for (const auto& slot : *st.listeners) {
        if (slot.id != id) next->push_back(slot);
    }
    st.listeners = std::move(next);
    st.version.fetch_add(1, std::memory_order_release);
}

void Log::SetSink(Sink sink) {
    auto& st = State();
    std::lock_guard guard(st.lock);
    st.sink = std::move(sink);
    st.version.fetch_add(1, std::memory_order_release);
}

}  // namespace ardel::engine
