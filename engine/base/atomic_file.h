#pragma once
// Files that appear whole or not at all. Every cache and output file is
// written to a temporary name in its own folder, flushed, then renamed over
// the final name; a process killed half-way (or a full disk) leaves only the
// temporary, never a short file under the final name. Temporaries carry the
// writer's process id, so a later run can tell a stale one (its writer is
// gone) from one a live process is still writing, and removes the stale ones
// of each folder before it first writes there.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ardel::engine {

// ".{name}.ardel-{pid}-{n}.tmp" beside `target`; n makes it unique within
// the process.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target);
// The writer's process id when `fileName` is a temporary of this scheme (or
// of the older ones: ".ardel-write-PID.tmp", ".NAME.PID.N.part",
// ".NAME.build-PID[-old]", ".ardel-build-PID", ".res-old-PID").
std::optional<long> TemporaryOwner(std::string_view fileName);
// Removes the temporaries (files or folders) in `folder` whose writer is no
// longer running; returns how many went. Errors are ignored: a temporary
// that cannot go now goes on a later run.
std::size_t RemoveStaleTemporaries(const std::filesystem::path& folder);
// The same, once per folder and process (the writers below call it).
void RemoveStaleTemporariesOnce(const std::filesystem::path& folder);

// One file being written. Bytes go to the temporary; Commit flushes them to
// the disk and renames the temporary over the target (keeping the target's
// permissions when it existed). Destroyed without a successful Commit, the
// temporary is removed and the target stays as it was.
class AtomicFile {
public:
    // The folder must exist. Check ok() (and error()) afterwards.
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool ok() const { return m_error.empty(); }
    // "cannot write PATH: REASON" once anything failed.
    const std::string& error() const { return m_error; }
    // Appends; on failure (a full disk) false, and bytesWritten() counts what
    // did reach the file.
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Overwrites bytes already written (a header filled in at the end).
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size);
    // Cuts the file to `size` bytes and appends from there.
    bool Truncate(std::uint64_t size);
    std::uint64_t bytesWritten() const { return m_size; }
    // Commits even after a failed Write when `evenAfterError` (the caller has
    // cut the file to what is whole); false and error() set when it failed.
    bool Commit(bool evenAfterError = false);

    const std::filesystem::path& target() const { return m_target; }
    const std::filesystem::path& temporary() const { return m_temp; }

private:
    void Fail(const std::string& why);
    std::filesystem::path m_target, m_temp;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::string m_error;
    bool m_committed = false;
};

// The whole file in one call; false (and `error` set) when it failed, the
// target then unchanged.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::string* error = nullptr);

// Puts folder (or file) `fresh` in the place of `current` in one step where
// the file system can (renameat2 RENAME_EXCHANGE: readers never see
// `current` missing), else by two renames through an aside name
// ".{name}.ardel-{pid}-old.tmp". Afterwards `fresh` holds what `current`
// held (nothing when there was no `current`). Throws std::runtime_error
// ("cannot replace PATH: REASON").
void ExchangePaths(const std::filesystem::path& fresh, const std::filesystem::path& current);
// After a process was killed between the two renames, `current` is missing
// and its old contents wait under the aside name: puts them back. True when
// it repaired something.
bool RepairInterruptedExchange(const std::filesystem::path& current);

// Test hook: called at named points ("atomic-file:written" before the rename,
// "exchange:aside" between the two renames of the fallback exchange,
// "exchange:done"), so a test can kill the process exactly there. Only C++
// can set it; nothing a user types or a script does reaches it.
using AtomicFileTestHook = void (*)(std::string_view point);
void SetAtomicFileTestHook(AtomicFileTestHook hook);
// Forces the two-rename exchange, for the tests of its repair.
void SetExchangeFallbackForTest(bool on);

}  // namespace ardel::engine
