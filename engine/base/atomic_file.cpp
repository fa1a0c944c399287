/*
 * Content goes to a temporary beside its target and is then renamed over it. An AtomicFile opens
 * its temporary, takes Write, WriteAt and Truncate calls, and ends in Commit; the first failure is
 * recorded and stops further appends. On a folder's first use in the process, temporaries are
 * swept whose owner, read back from the id in the name, no longer runs. ExchangePaths swaps whole
 * paths. RepairInterruptedExchange has to run before that sweep, because aside names count as
 * temporaries too.
 */
#include "engine/base/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

namespace ardel::engine {

namespace fs = std::filesystem;

namespace {

std::atomic<AtomicFileTestHook> g_hook{nullptr};
std::atomic<bool> g_forceFallback{false};
std::atomic<unsigned> g_counter{0};

void Hook(std::string_view point) {
    if (auto hook = g_hook.load()) hook(point);
}

// Ten digits at most keep the sum inside a 64-bit long. Zero is refused because kill() takes pid 0
// as the caller's own process group, which would pass as a living writer.
std::optional<long> Digits(std::string_view s) {
    if (s.empty() || s.size() > 10) return std::nullopt;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v > 0 ? std::optional<long>(v) : std::nullopt;
}

// Signal 0 delivers nothing and only checks that the process exists. EPERM means it exists but may
// not be signalled, so its files must stay.
bool Alive(long pid) {
    if (pid == static_cast<long>(::getpid())) return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

fs::path TemporaryPathFor(const fs::path& target) {
    return target.parent_path() /
           ("." + target.filename().string() + ".ardel-" + std::to_string(::getpid()) + "-" +
            std::to_string(g_counter.fetch_add(1)) + ".tmp");
}

std::optional<long> TemporaryOwner(std::string_view name) {
    if (name.size() < 2 || name.front() != '.') return std::nullopt;
    auto ends = [&](std::string_view tail) { return name.size() > tail.size() && name.ends_with(tail); };
    if (ends(".tmp")) {
        std::string_view body = name.substr(0, name.size() - 4);
        // Tested before the general scheme, whose ".ardel-" mark also matches here:
        // ".ardel-write-412.tmp" would leave "write-412" and fail on "write". 13 is the length of
        // the prefix.
        if (body.starts_with(".ardel-write-")) return Digits(body.substr(13));
        // ".{name}.ardel-{pid}-{tag}.tmp"
        const auto at = body.rfind(".ardel-");
        if (at == std::string_view::npos) return std::nullopt;
        // For ".mix.wav.ardel-412-0.tmp" the rest is "412-0" and the owner 412. Searching from the
        // right keeps a target that itself contains ".ardel-" from confusing the split. An aside
        // name leaves "412-old" and gives 412 as well.
        std::string_view rest = body.substr(at + 7);
        const auto dash = rest.find('-');
        if (dash == std::string_view::npos || dash + 1 == rest.size()) return std::nullopt;
        return Digits(rest.substr(0, dash));
    }
    if (ends(".part")) {
        // ".{name}.{pid}.{n}.part"
        std::string_view body = name.substr(0, name.size() - 5);
        // Peeled from the right, as the name may hold dots: ".a.png.412.3.part" gives n "3", then
        // pid 412. ".412.3.part" has no name before the pid and is refused by the dot2 == 0 test.
        const auto dot = body.rfind('.');
        const std::string_view n = body.substr(dot == std::string_view::npos ? 0 : dot + 1);
        if (dot == std::string_view::npos || n.empty() || n.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        body = body.substr(0, dot);
        const auto dot2 = body.rfind('.');
        if (dot2 == std::string_view::npos || dot2 == 0) return std::nullopt;
        return Digits(body.substr(dot2 + 1));
    }
    std::string_view body = name;
    if (body.ends_with("-old")) body.remove_suffix(4);
    for (std::string_view mark : {".build-", ".ardel-build-", ".res-old-"}) {
        const auto at = body.rfind(mark);
        if (at == std::string_view::npos) continue;
        // Only ".build-" follows a name, as in ".assets.build-412-old"; the other two marks must
        // open the entry. A mark without a valid number after it falls through to the next one.
        if (mark != ".build-" && at != 0) continue;
        if (auto pid = Digits(body.substr(at + mark.size()))) return pid;
    }
    return std::nullopt;
}

std::size_t RemoveStaleTemporaries(const fs::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto pid = TemporaryOwner(it->path().filename().native());
        if (!pid || Alive(*pid)) continue;
        std::error_code e;
        // On failure remove_all returns the largest uintmax_t, so the count alone would pass for a
        // removal; the error code has to be checked too.
        if (fs::remove_all(it->path(), e) > 0 && !e) ++removed;
    }
    return removed;
}

void RemoveStaleTemporariesOnce(const fs::path& folder) {
    static std::mutex mutex;
    static std::set<fs::path> done;  // as given, and canonical
    // A bare file name has an empty parent path, which stands for the current directory.
    const fs::path given = folder.empty() ? fs::path(".") : folder;
    {
        // Most writes go to a folder seen before under the same name: no
        // file system call for those.
        std::lock_guard lock(mutex);
        if (done.count(given)) return;
    }
    std::error_code ec;
    fs::path key = fs::weakly_canonical(given, ec);
    if (ec) key = given;
    {
        // Both spellings are remembered, but only the canonical one decides who sweeps: after
        // "out", a call with "./out" finds the key present and returns. The sweep itself runs
        // outside the lock, so another thread may go on before it ends.
        std::lock_guard lock(mutex);
        const bool first = done.insert(key).second;
        done.insert(given);
        if (!first) return;
    }
    RemoveStaleTemporaries(given);
}

// ---------------------------------------------------------------- AtomicFile

AtomicFile::AtomicFile(fs::path target) : m_target(std::move(target)) {
    RemoveStaleTemporariesOnce(m_target.parent_path());
    // Each attempt draws a new counter value. A name can be taken by a leftover of an earlier
    // process with the same id, which the sweep spares because that id is alive: it is ours.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temp = TemporaryPathFor(m_target);
        // O_EXCL: never take over a file that is already there.
        m_fd = ::open(m_temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) {
        // Saved first, since later calls may change errno. The cleared name tells the destructor
        // there is nothing to unlink.
        const int error = errno;
        m_temp.clear();
        Fail(Reason(error));
    }
}

AtomicFile::~AtomicFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed && !m_temp.empty()) ::unlink(m_temp.c_str());
}

// Keeps the first reason, as later failures tend to follow from it. Once set, Write and a plain
// Commit refuse, while WriteAt, Truncate and Commit(true) still work, so a caller can cut the file
// to its whole part and keep that.
void AtomicFile::Fail(const std::string& why) {
    if (m_error.empty()) m_error = "cannot write " + m_target.string() + ": " + why;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
    if (m_fd < 0 || !ok()) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(Reason(errno));
            return false;
        }
        if (n == 0) {
            Fail(Reason(ENOSPC));
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        // Counted per chunk, so a failure midway leaves the true length. If 5003 bytes of sound
        // follow the 44-byte WAV header, WavFileOutput finds 5003 / 8 = 625 whole frames and cuts
        // off the last 3 bytes.
        m_size += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool AtomicFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (m_fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // pwrite leaves the file position alone, so the next Write still appends. m_size is not
        // updated either: the range must lie within bytes already written.
        const ssize_t n = ::pwrite(m_fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Fail(Reason(n < 0 ? errno : ENOSPC));
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool AtomicFile::Truncate(std::uint64_t size) {
    if (m_fd < 0) return false;
    // ftruncate does not move the file position; without the seek the next Write would land past
    // the new end and leave a gap of zeros.
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0 || ::lseek(m_fd, static_cast<off_t>(size), SEEK_SET) < 0) {
        Fail(Reason(errno));
        return false;
    }
    m_size = size;
    return true;
}

bool AtomicFile::Commit(bool evenAfterError) {
    if (m_committed) return true;
    if (m_fd < 0 || (!ok() && !evenAfterError)) return false;
    // fdatasync: the rename must never reach the disk before the bytes do.
    if (::fdatasync(m_fd) != 0 && errno != EINVAL) {
        Fail(Reason(errno));
        return false;
    }
    struct stat st{};
    // Set through the descriptor before the rename, so the target never appears with the wrong
    // mode. fchmod ignores the umask, hence the explicit masking for a new file: umask 022 gives
    // 0644.
    if (::stat(m_target.c_str(), &st) == 0) {
        ::fchmod(m_fd, st.st_mode & 07777);
    } else {
        // A new file gets the umask's mode, as a plain create would.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, 0666 & ~mask);
    }
    const int closed = ::close(m_fd);
    // Cleared whether or not close succeeded, so the destructor cannot close a descriptor number
    // that may since belong to another file.
    m_fd = -1;
    if (closed != 0) {
        Fail(Reason(errno));
        return false;
    }
    Hook("atomic-file:written");
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        Fail(Reason(errno));
        return false;
    }
    m_committed = true;
    return true;
}

bool WriteFileAtomically(const fs::path& target, std::string_view bytes, std::string* error) {
    AtomicFile file(target);
    // The result can be ignored: after a failed open or write, Commit returns false and error()
    // holds the reason.
    file.Write(bytes);
    const bool done = file.Commit();
    if (!done && error) *error = file.error();
    return done;
}

// ---------------------------------------------------------------- exchange

namespace {
fs::path AsidePathFor(const fs::path& current) {
    return current.parent_path() /
           ("." + current.filename().string() + ".ardel-" + std::to_string(::getpid()) + "-old.tmp");
}
[[noreturn]] void CannotReplace(const fs::path& current, const std::string& why) {
    throw std::runtime_error("cannot replace " + current.string() + ": " + why);
}
}  // namespace

void ExchangePaths(const fs::path& fresh, const fs::path& current) {
    std::error_code ec;
    RemoveStaleTemporariesOnce(current.parent_path());
    // symlink_status does not follow links, so a dangling link still counts as present and is
    // exchanged.
    if (!fs::exists(fs::symlink_status(current, ec))) {
        fs::rename(fresh, current, ec);
        if (ec) CannotReplace(current, ec.message());
        Hook("exchange:done");
        return;
    }
#ifdef RENAME_EXCHANGE
    if (!g_forceFallback.load()) {
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, current.c_str(), RENAME_EXCHANGE) == 0) {
            Hook("exchange:done");
            return;
        }
        // These codes mean the kernel or file system lacks the exchange, so the two renames take
        // over. Another error is final.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) CannotReplace(current, Reason(errno));
    }
#endif
    const fs::path aside = AsidePathFor(current);
    // The aside name has no counter, so an earlier exchange in this process may have left
    // something under it.
    fs::remove_all(aside, ec);
    fs::rename(current, aside, ec);
    if (ec) CannotReplace(current, ec.message());
    Hook("exchange:aside");
    fs::rename(fresh, current, ec);
    if (ec) {
        // Puts the old contents back before throwing, so that `current` is not left missing; the
        // error reported is that of the failed rename.
        std::error_code undo;
        fs::rename(aside, current, undo);
        CannotReplace(current, ec.message());
    }
    fs::rename(aside, fresh, ec);
    // The new contents are already in place here, so failing to hand back the old ones only
    // discards them and does not throw.
    if (ec) fs::remove_all(aside, ec);
    Hook("exchange:done");
}

bool RepairInterruptedExchange(const fs::path& current) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(current, ec))) return false;
    const std::string name = current.filename().string();
    const std::string prefix = "." + name + ".ardel-";
    const fs::path folder = current.parent_path().empty() ? fs::path(".") : current.parent_path();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        const bool aside = (entry.starts_with(prefix) && entry.ends_with("-old.tmp")) ||
                           (name == "res" && entry.starts_with(".res-old-"));  // the older builds' name
        if (!aside) continue;
        const auto pid = TemporaryOwner(entry);
        // A living owner may be between its two renames and will finish by itself. The caller's
        // own id counts as living, so a process does not repair its own exchange.
        if (!pid || Alive(*pid)) continue;
        std::error_code e;
        fs::rename(it->path(), current, e);
        if (!e) return true;
    }
    return false;
}

void SetAtomicFileTestHook(AtomicFileTestHook hook) { g_hook.store(hook); }
void SetExchangeFallbackForTest(bool on) { g_forceFallback.store(on); }

}  // namespace ardel::engine
