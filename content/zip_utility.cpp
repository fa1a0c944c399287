#include "content/zip_utility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "content/zip_lazy.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <streambuf>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <utility>

#include "engine/base/atomic_file.h"
#include "engine/base/log.h"

namespace ardel {

namespace fs = std::filesystem;
using engine::AtomicFile;
using engine::Log;

// ---- callbacks -------------------------------------------------------------

bool ZipUtility::ZipCallback::OnPreZip(const ArchiveEntry&) { return true; }
void ZipUtility::ZipCallback::OnPostZip(const ArchiveEntry&) {}
void ZipUtility::ZipCallback::OnFinished(bool) {}

bool ZipUtility::UnzipCallback::OnPreUnzip(const ArchiveEntry&) { return true; }
void ZipUtility::UnzipCallback::OnPostUnzip(const ArchiveEntry&) {}
void ZipUtility::UnzipCallback::OnFinished(bool) {}

bool ZipUtility::ZipLuaCallback::OnPreZip(const ArchiveEntry& _entry) {
    return OnPreZipCB ? OnPreZipCB(_entry) : true;
}
void ZipUtility::ZipLuaCallback::OnPostZip(const ArchiveEntry& _entry) {
    if (OnPostZipCB) OnPostZipCB(_entry);
}
void ZipUtility::ZipLuaCallback::OnFinished(bool _result) {
    if (OnFinishedCB) OnFinishedCB(_result);
}

bool ZipUtility::UnzipLuaCallback::OnPreUnzip(const ArchiveEntry& _entry) {
    return OnPreUnzipCB ? OnPreUnzipCB(_entry) : true;
}
void ZipUtility::UnzipLuaCallback::OnPostUnzip(const ArchiveEntry& _entry) {
    if (OnPostUnzipCB) OnPostUnzipCB(_entry);
}
void ZipUtility::UnzipLuaCallback::OnFinished(bool _result) {
    if (OnFinishedCB) OnFinishedCB(_result);
}

std::time_t ZipUtility::FixedEntryTime() {
    std::tm tm{};
    tm.tm_year = 2017 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

namespace {

std::string ErrnoText(std::string_view what, const fs::path& path, int error) {
    std::string text(what);
    text += " '";
    text += path.string();
    text += "': ";
    text += std::strerror(error);
    return text;
}

std::string ArchiveErrorText(zip_t* archive) { return zip_strerror(archive); }

// ---- results -----------------------------------------------------------------

// Which failure a step met. The public operations decide from it how their
// caller learns of it: a log line, OnFinished(false), the result, an exception.
enum class ZipFault {
    kMissingPath,   // a listed path is neither a file nor a folder
    kSkippedName,   // a listed file is one never packed (.meta, .DS_Store)
    kCannotCreate,  // the output archive cannot be created or opened
    kFile,          // the file step
    kFolder,        // the folder step
    kArchive,       // the archive cannot be finished
    kArchiveFile,   // the archive file to unpack cannot be opened
    kEntry,         // an entry cannot be unpacked (its name, its target)
    kReader,        // the archive reader: damage, a missing or wrong password
};

struct ZipFailure {
    ZipFault fault;
    std::string message;
};

// What every internal step answers: done, or the failure it met. Errors that
// are not the steps' own (a handler's, the file system's, allocation) stay
// exceptions until a guard below turns them into a failure.
class [[nodiscard]] ZipResult {
public:
    static ZipResult Ok() { return ZipResult(); }
    static ZipResult Fail(ZipFault fault, std::string message) {
        ZipResult result;
        result.m_failure = ZipFailure{fault, std::move(message)};
        return result;
    }
    bool ok() const { return !m_failure; }
    explicit operator bool() const { return ok(); }
    const ZipFailure& failure() const { return *m_failure; }

private:
    std::optional<ZipFailure> m_failure;
};

// The tag of a failure's error line: the step that met it.
const char* LogTag(ZipFault fault) {
    switch (fault) {
        case ZipFault::kFile: return "[ZipUtility.ZipFile]: ";
        case ZipFault::kFolder: return "[ZipUtility.ZipDirectory]: ";
        case ZipFault::kMissingPath:
        case ZipFault::kSkippedName:
        case ZipFault::kCannotCreate:
        case ZipFault::kArchive: return "[ZipUtility.Zip]: ";
        case ZipFault::kArchiveFile:
        case ZipFault::kEntry:
        case ZipFault::kReader: return "[ZipUtility.UnzipFile]: ";
    }
    return "[ZipUtility]: ";
}

void LogFailure(const ZipFailure& failure) { Log::Error(LogTag(failure.fault) + failure.message); }

// Runs a step; an exception from within it counts as the step's failure `fault`.
template <class Step>
ZipResult Guarded(ZipFault fault, Step&& step) {
    try {
        return std::forward<Step>(step)();
    } catch (const std::exception& e) {
        return ZipResult::Fail(fault, e.what());
    }
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const {
        if (archive) zip_discard(archive);
    }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryFileCloser {
    void operator()(zip_file_t* file) const {
        if (file) zip_fclose(file);
    }
};
using EntryFilePtr = std::unique_ptr<zip_file_t, EntryFileCloser>;

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (m_fd >= 0) ::close(m_fd);
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }
    // Closes now and reports the error close gives, if any.
    int Close() {
        int fd = m_fd;
        m_fd = -1;
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int m_fd;
};

bool EndsWithSkipped(std::string_view path) {
    return path.ends_with(".meta") || path.ends_with(".DS_Store");
}

// The name a top-level path is stored under: "dir/" and "./dir" both give dir.
std::string OwnName(const fs::path& path) {
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    if (ec) full = path;
    full = full.lexically_normal();
    if (!full.has_filename() && full.has_parent_path() && full != full.root_path())
        full = full.parent_path();
    return full.filename().string();
}

std::string JoinRel(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// ---- packing ---------------------------------------------------------------

// An in-memory entry source whose stat carries the fixed entry time. The
// password check byte of traditional encryption is taken from the source's
// time, so it must agree with the time written into the entry header.
struct BufferSource {
    char* data = nullptr;  // malloc'd, owned
    zip_uint64_t size = 0;
    zip_uint64_t offset = 0;
    std::time_t mtime = 0;
    zip_error_t error{};

    static zip_int64_t Callback(void* userdata, void* out, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto* self = static_cast<BufferSource*>(userdata);
        switch (cmd) {
            case ZIP_SOURCE_OPEN: self->offset = 0; return 0;
            case ZIP_SOURCE_CLOSE: return 0;
            case ZIP_SOURCE_READ: {
                zip_uint64_t n = std::min(len, self->size - self->offset);
                if (n) std::memcpy(out, self->data + self->offset, n);
                self->offset += n;
                return static_cast<zip_int64_t>(n);
            }
            case ZIP_SOURCE_SEEK: {
                zip_int64_t target =
                    zip_source_seek_compute_offset(self->offset, self->size, out, len, &self->error);
                if (target < 0) return -1;
                self->offset = static_cast<zip_uint64_t>(target);
                return 0;
            }
            case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(self->offset);
            case ZIP_SOURCE_STAT: {
                auto* st = static_cast<zip_stat_t*>(out);
                zip_stat_init(st);
                st->size = self->size;
                st->comp_size = self->size;
                st->comp_method = ZIP_CM_STORE;
                st->encryption_method = ZIP_EM_NONE;
                st->mtime = self->mtime;
                st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                             ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR: return zip_error_to_data(&self->error, out, len);
            case ZIP_SOURCE_FREE:
                std::free(self->data);
                zip_error_fini(&self->error);
                delete self;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                      ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                      ZIP_SOURCE_SUPPORTS, -1);
            default:
                zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

    // Takes data over (also when it fails).
    static zip_source_t* Create(zip_t* archive, char* data, std::size_t size, std::time_t mtime) {
        auto* ctx = new BufferSource;
        ctx->data = data;
        ctx->size = size;
        ctx->mtime = mtime;
        zip_error_init(&ctx->error);
        zip_source_t* source = zip_source_function(archive, &Callback, ctx);
        if (!source) {
            std::free(ctx->data);
            zip_error_fini(&ctx->error);
            delete ctx;
        }
        return source;
    }
};

struct FreeDeleter {
    void operator()(char* data) const { std::free(data); }
};
// A buffer for libzip to take over, which frees it with free().
using MallocBuffer = std::unique_ptr<char, FreeDeleter>;

struct Packer {
    zip_t* archive;
    const std::string& password;
    ZipUtility::ZipCallback* callback;
    std::time_t entryTime;
    // Canonical paths of the folders being packed, outermost first: a
    // folder link that points back into them would never end.
    std::vector<fs::path> openFolders;

    ZipResult ArchiveError(ZipFault fault) const { return ZipResult::Fail(fault, ArchiveErrorText(archive)); }

    ZipResult ApplyEntrySettings(zip_int64_t index, bool compress, ZipFault fault) {
        const auto at = static_cast<zip_uint64_t>(index);
        if (compress && zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 6) != 0) return ArchiveError(fault);
        if (zip_file_set_mtime(archive, at, entryTime, 0) != 0) return ArchiveError(fault);
        if (!password.empty() && zip_file_set_encryption(archive, at, ZIP_EM_TRAD_PKWARE, password.c_str()) != 0)
            return ArchiveError(fault);
        return ZipResult::Ok();
    }

    static ZipResult ReadWhole(const fs::path& path, MallocBuffer& data, std::size_t& length) {
        // Non-blocking so that a named pipe is refused below instead of waiting
        // for a writer; it changes nothing for regular files.
        Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (fd.get() < 0) return ZipResult::Fail(ZipFault::kFile, ErrnoText("cannot open", path, errno));
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return ZipResult::Fail(ZipFault::kFile, ErrnoText("cannot read", path, errno));
        if (!S_ISREG(st.st_mode)) return ZipResult::Fail(ZipFault::kFile, ErrnoText("cannot read", path, EINVAL));
        std::size_t capacity = static_cast<std::size_t>(st.st_size);
        data.reset(static_cast<char*>(std::malloc(capacity ? capacity : 1)));
        if (!data) throw std::bad_alloc();
        std::size_t used = 0;
        for (;;) {
            if (used == capacity) {
                // The file grew while being read: keep reading to its end.
                std::size_t bigger = capacity ? capacity * 2 : 65536;
                auto* grown = static_cast<char*>(std::realloc(data.get(), bigger));
                if (!grown) throw std::bad_alloc();
                (void)data.release();  // realloc moved it
                data.reset(grown);
                capacity = bigger;
            }
            ssize_t n = ::read(fd.get(), data.get() + used, capacity - used);
            if (n < 0) {
                if (errno == EINTR) continue;
                return ZipResult::Fail(ZipFault::kFile, ErrnoText("cannot read", path, errno));
            }
            if (n == 0) break;
            used += static_cast<std::size_t>(n);
        }
        length = used;
        return ZipResult::Ok();
    }

    // Reads the file and adds it under the entry's name.
    ZipResult AddFile(const fs::path& path, ArchiveEntry& entry) {
        MallocBuffer data;
        std::size_t length = 0;
        if (ZipResult read = ReadWhole(path, data, length); !read) return read;
        entry.size = static_cast<std::int64_t>(length);
        zip_source_t* source = BufferSource::Create(archive, data.release(), length, entryTime);
        if (!source) return ArchiveError(ZipFault::kFile);
        zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(source);
            return ArchiveError(ZipFault::kFile);
        }
        return ApplyEntrySettings(index, true, ZipFault::kFile);
    }

    // Adds the folder's own entry.
    ZipResult AddFolder(const ArchiveEntry& entry) {
        // Added like a file (not zip_dir_add) so the entry source carries the
        // fixed time too; the attributes mark it as a folder.
        zip_source_t* source = BufferSource::Create(archive, nullptr, 0, entryTime);
        if (!source) return ArchiveError(ZipFault::kFolder);
        zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(source);
            return ArchiveError(ZipFault::kFolder);
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0 ||
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             0040777u << 16) != 0)
            return ArchiveError(ZipFault::kFolder);
        return ApplyEntrySettings(index, false, ZipFault::kFolder);
    }

    // The file step. What fails up to the written entry, a pre-entry
    // handler's error too, is the file's failure. OnPostZip is told outside
    // that guard: its handler's error is no failure of the file; it fails the
    // folder step around it, or at the top level leaves Zip as it is.
    ZipResult ZipFile(const fs::path& _filePathName, const std::string& _parentRelPath) {
        ArchiveEntry entry;
        bool taken = true;
        ZipResult added = Guarded(ZipFault::kFile, [&] {
            entry.name = JoinRel(_parentRelPath, _filePathName.filename().string());
            entry.dateTime = entryTime;
            if (callback && !callback->OnPreZip(entry)) {
                taken = false;
                return ZipResult::Ok();
            }
            return AddFile(_filePathName, entry);
        });
        if (!added || !taken) return added;
        if (callback) callback->OnPostZip(entry);
        return ZipResult::Ok();
    }

    // The folder step. Its entry and files are guarded as one: any error
    // there, a file's OnPostZip handler's too, is the folder's failure. The
    // sub-folders and this folder's OnPostZip come after that guard, so a
    // handler's error there leaves Zip as it is.
    ZipResult ZipDirectory(const fs::path& _path, const std::string& _parentRelPath) {
        ArchiveEntry entry;
        std::vector<fs::path> folders;
        std::string relPath;
        bool taken = true;
        ZipResult packed = Guarded(ZipFault::kFolder, [&] {
            const std::string ownName = OwnName(_path);
            relPath = JoinRel(_parentRelPath, ownName);
            entry.name = relPath + "/";
            entry.dateTime = entryTime;
            entry.size = 0;
            entry.isDirectory = true;

            fs::path canonical = fs::canonical(_path);
            if (std::find(openFolders.begin(), openFolders.end(), canonical) != openFolders.end())
                return ZipResult::Fail(ZipFault::kFolder,
                                       "'" + _path.string() + "' leads back into a folder being packed");

            if (callback && !callback->OnPreZip(entry)) {
                taken = false;
                return ZipResult::Ok();
            }
            if (ZipResult added = AddFolder(entry); !added) return added;

            openFolders.push_back(std::move(canonical));
            std::vector<fs::path> files;
            for (const fs::directory_entry& item : fs::directory_iterator(_path)) {
                std::error_code ec;
                if (item.is_directory(ec))
                    folders.push_back(item.path());
                else
                    files.push_back(item.path());
            }
            for (const fs::path& file : files) {
                if (EndsWithSkipped(file.native())) continue;
                // A failed file is logged and left out; the folder goes on.
                if (ZipResult packedFile = ZipFile(file, relPath); !packedFile) LogFailure(packedFile.failure());
            }
            return ZipResult::Ok();
        });
        if (!packed || !taken) return packed;
        for (const fs::path& folder : folders) {
            if (ZipResult sub = ZipDirectory(folder, relPath); !sub) return sub;
        }
        openFolders.pop_back();
        if (callback) callback->OnPostZip(entry);
        return ZipResult::Ok();
    }
};

// libzip leaves no file at all for an archive without entries; write the bare
// end-of-central-directory record so the output is a valid empty archive.
bool WriteEmptyArchive(const std::string& path) {
    const char record[22] = {0x50, 0x4b, 0x05, 0x06};
    return engine::WriteFileAtomically(path, std::string_view(record, sizeof record));
}

// Packs the list into a new archive at outputPathName. OnFinished is left to
// Zip, which also turns the failure into what its caller sees.
ZipResult PackArchive(const std::vector<std::string>& items, const std::string& outputPathName,
                      const std::string& password, ZipUtility::ZipCallback* callback) {
    // Replace any old file now, so a failed run leaves no stale archive behind.
    {
        std::ofstream create(outputPathName, std::ios::binary | std::ios::trunc);
        if (!create) return ZipResult::Fail(ZipFault::kCannotCreate, ErrnoText("cannot create", outputPathName, errno));
    }
    int error = 0;
    ArchivePtr archive(zip_open(outputPathName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        std::string text = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return ZipResult::Fail(ZipFault::kCannotCreate, "cannot create '" + outputPathName + "': " + text);
    }

    Packer packer{archive.get(), password, callback, ZipUtility::FixedEntryTime(), {}};
    for (const std::string& item : items) {
        const fs::path path(item);
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            if (ZipResult packed = packer.ZipDirectory(path, ""); !packed) return packed;
        } else if (fs::exists(path, ec)) {
            if (EndsWithSkipped(item)) return ZipResult::Fail(ZipFault::kSkippedName, "'" + item + "' is never packed");
            if (ZipResult packed = packer.ZipFile(path, ""); !packed) return packed;
        } else {
            return ZipResult::Fail(ZipFault::kMissingPath, "no such file or folder: '" + item + "'");
        }
    }

    if (zip_get_num_entries(archive.get(), 0) == 0) {
        archive.reset();
        if (!WriteEmptyArchive(outputPathName))
            return ZipResult::Fail(ZipFault::kArchive, ErrnoText("cannot write", outputPathName, errno));
        return ZipResult::Ok();
    }
    if (zip_close(archive.get()) != 0) return ZipResult::Fail(ZipFault::kArchive, ArchiveErrorText(archive.get()));
    archive.release();  // zip_close freed it
    return ZipResult::Ok();
}

// ---- unpacking ---------------------------------------------------------------

// A read-only stream over caller-owned bytes.
class MemoryStreamBuf : public std::streambuf {
public:
    MemoryStreamBuf(const std::uint8_t* data, std::size_t size) {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
        setg(begin, begin, begin + size);
    }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
        if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
        off_type base = dir == std::ios_base::beg ? 0
                        : dir == std::ios_base::cur ? gptr() - eback()
                                                    : egptr() - eback();
        off_type target = base + off;
        if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        std::streamsize count = std::min<std::streamsize>(n, egptr() - gptr());
        if (count > 0) {
            std::memcpy(s, gptr(), static_cast<std::size_t>(count));
            gbump(static_cast<int>(count));
        }
        return count;
    }
};

class MemoryStream : public std::istream {
public:
    MemoryStream(const std::uint8_t* data, std::size_t size) : std::istream(nullptr), m_buf(data, size) {
        rdbuf(&m_buf);
    }

private:
    MemoryStreamBuf m_buf;
};

// A libzip source over a seekable std::istream; the source owns the stream.
struct StreamSource {
    std::unique_ptr<std::istream> stream;
    zip_uint64_t size = 0;
    zip_uint64_t offset = 0;
    zip_error_t error{};

    static zip_int64_t Callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto* self = static_cast<StreamSource*>(userdata);
        switch (cmd) {
            case ZIP_SOURCE_OPEN: return 0;
            case ZIP_SOURCE_CLOSE: return 0;
            case ZIP_SOURCE_READ: {
                std::istream& in = *self->stream;
                in.read(static_cast<char*>(data), static_cast<std::streamsize>(len));
                std::streamsize got = in.gcount();
                if (in.bad()) {
                    zip_error_set(&self->error, ZIP_ER_READ, EIO);
                    return -1;
                }
                in.clear();
                self->offset += static_cast<zip_uint64_t>(got);
                return got;
            }
            case ZIP_SOURCE_SEEK: {
                zip_int64_t target = zip_source_seek_compute_offset(
                    self->offset, self->size, data, len, &self->error);
                if (target < 0) return -1;
                if (static_cast<zip_uint64_t>(target) != self->offset) {
                    self->stream->clear();
                    self->stream->seekg(static_cast<std::streamoff>(target));
                    if (!*self->stream) {
                        zip_error_set(&self->error, ZIP_ER_SEEK, EIO);
                        return -1;
                    }
                    self->offset = static_cast<zip_uint64_t>(target);
                }
                return 0;
            }
            case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(self->offset);
            case ZIP_SOURCE_STAT: {
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                st->size = self->size;
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR: return zip_error_to_data(&self->error, data, len);
            case ZIP_SOURCE_FREE:
                zip_error_fini(&self->error);
                delete self;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                      ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                      ZIP_SOURCE_SUPPORTS, -1);
            default:
                zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }
};

ZipResult OpenReader(std::unique_ptr<std::istream> stream, ArchivePtr& archive) {
    auto ctx = std::make_unique<StreamSource>();
    ctx->stream = std::move(stream);
    zip_error_init(&ctx->error);
    std::istream& in = *ctx->stream;
    in.seekg(0, std::ios::end);
    std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (end < 0 || !in) {
        zip_error_fini(&ctx->error);
        return ZipResult::Fail(ZipFault::kReader, "the archive stream cannot seek");
    }
    ctx->size = static_cast<zip_uint64_t>(end);

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&StreamSource::Callback, ctx.get(), &error);
    if (!source) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        zip_error_fini(&ctx->error);
        return ZipResult::Fail(ZipFault::kReader, text);
    }
    (void)ctx.release();  // the source owns it now
    zip_t* opened = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!opened) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        zip_source_free(source);  // frees ctx and the stream
        return ZipResult::Fail(ZipFault::kReader, text);
    }
    zip_error_fini(&error);
    archive.reset(opened);
    return ZipResult::Ok();
}

// Where an entry lands below the output folder, or a failure when its name
// would put it anywhere else.
ZipResult TargetPath(const fs::path& outputPath, const std::string& name, fs::path& target) {
    fs::path rel(name);
    if (rel.has_root_name() || rel.has_root_directory())
        return ZipResult::Fail(ZipFault::kEntry, "entry '" + name + "' has an absolute name");
    fs::path normal = rel.lexically_normal();
    if (!normal.empty() && *normal.begin() == "..")
        return ZipResult::Fail(ZipFault::kEntry, "entry '" + name + "' lies outside the output folder");
    target = outputPath / normal;
    return ZipResult::Ok();
}

constexpr std::size_t kCopyBufferSize = 1 << 20;

// Copies one entry into its target file. The bytes go to a part file that
// replaces the target only once the reader has checked the whole entry (its
// CRC comes last), so a damaged entry leaves no partial file behind. An
// entry that inflates to more than the size it declares (`declared`, when
// the directory gives one) is refused once one byte past it has been read:
// a matching CRC is no proof of a sane size. What the reader refuses is a
// reader failure, what the target refuses an entry failure.
ZipResult WriteEntry(zip_t* archive, zip_uint64_t index, const std::string& name,
                     std::optional<zip_uint64_t> declared, const fs::path& target, std::vector<char>& buffer) {
    EntryFilePtr in(zip_fopen_index(archive, index, 0));
    if (!in) return ZipResult::Fail(ZipFault::kReader, ArchiveErrorText(archive));
    // A temporary beside the target (a killed run's is removed by the next).
    AtomicFile out(target);
    if (!out.ok()) return ZipResult::Fail(ZipFault::kEntry, out.error());
    zip_uint64_t written = 0;
    for (;;) {
        zip_uint64_t want = buffer.size();
        if (declared) want = std::min<zip_uint64_t>(want, *declared - std::min(written, *declared) + 1);
        zip_int64_t got = zip_fread(in.get(), buffer.data(), want);
        if (got < 0) return ZipResult::Fail(ZipFault::kReader, zip_file_strerror(in.get()));
        if (got == 0) break;
        written += static_cast<zip_uint64_t>(got);
        if (declared && written > *declared) {
            return ZipResult::Fail(ZipFault::kReader, "entry '" + name + "' holds more than the " +
                                                          std::to_string(*declared) + " bytes it declares");
        }
        if (!out.Write(buffer.data(), static_cast<std::size_t>(got)))
            return ZipResult::Fail(ZipFault::kEntry, out.error());
    }
    if (!out.Commit()) return ZipResult::Fail(ZipFault::kEntry, out.error());
    return ZipResult::Ok();
}

// Unpacks every entry of the stream's archive below outputPath. OnFinished
// is left to the public operation, which also turns the failure into what its
// caller sees. The handlers' errors pass through as they are.
ZipResult UnzipEntries(std::unique_ptr<std::istream> stream, const std::string& outputPath,
                       const std::string& password, ZipUtility::UnzipCallback* callback) {
    const fs::path output(outputPath);
    fs::create_directories(output);

    ArchivePtr archive;
    if (ZipResult opened = OpenReader(std::move(stream), archive); !opened) return opened;
    if (!password.empty()) zip_set_default_password(archive.get(), password.c_str());

    std::vector<char> buffer(kCopyBufferSize);
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        if (zip_stat_index(archive.get(), index, 0, &st) != 0)
            return ZipResult::Fail(ZipFault::kReader, ArchiveErrorText(archive.get()));
        ArchiveEntry entry;
        entry.name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
        if (entry.name.empty()) continue;
        entry.isDirectory = entry.name.back() == '/';
        entry.size = (st.valid & ZIP_STAT_SIZE) ? static_cast<std::int64_t>(st.size) : -1;
        entry.dateTime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
        if (callback && !callback->OnPreUnzip(entry)) continue;
        // Refused here rather than by zip_fopen_index, which leaks its
        // sources when it refuses an entry (libzip 1.7).
        if (!entry.isDirectory) {
            if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
                !zip_encryption_method_supported(st.encryption_method, 0))
                return ZipResult::Fail(ZipFault::kReader,
                                       "entry '" + entry.name + "': encryption method not supported");
            if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
                return ZipResult::Fail(ZipFault::kReader,
                                       "entry '" + entry.name + "': compression method not supported");
        }

        ZipResult unpacked = Guarded(ZipFault::kEntry, [&] {
            fs::path target;
            if (ZipResult placed = TargetPath(output, entry.name, target); !placed) return placed;
            if (entry.isDirectory) {
                fs::create_directories(target);
                return ZipResult::Ok();
            }
            const std::optional<zip_uint64_t> declared =
                (st.valid & ZIP_STAT_SIZE) ? std::optional<zip_uint64_t>(st.size) : std::nullopt;
            return WriteEntry(archive.get(), index, entry.name, declared, target, buffer);
        });
        if (!unpacked) return unpacked;
        // Folder entries are not told to OnPostUnzip; only files are.
        if (!entry.isDirectory && callback) callback->OnPostUnzip(entry);
    }
    return ZipResult::Ok();
}

// Calls OnFinished at most once, whichever exit reports it.
struct UnzipFinisher {
    ZipUtility::UnzipCallback* callback;
    bool done = false;
    void operator()(bool result) {
        if (done) return;
        done = true;
        if (callback) callback->OnFinished(result);
    }
};

// The stream and bytes forms: the reader's failures are the caller's. The
// errors UnzipEntries lets through (a handler's, the file system's while the
// output folder is made, the lazy library's) leave as they are, without
// OnFinished, and so does an error of OnFinished's own handler.
bool UnzipReported(std::unique_ptr<std::istream> stream, const std::string& outputPath,
                   const std::string& password, ZipUtility::UnzipCallback* callback) {
    const ZipResult result = UnzipEntries(std::move(stream), outputPath, password, callback);
    if (!result) {
        const ZipFailure& failure = result.failure();
        // No OnFinished on purpose: a reader error (a damaged archive, a
        // wrong password) is raised to the caller, who is to handle it; the
        // file form catches it and reports it as a failure instead.
        if (failure.fault == ZipFault::kReader) throw ZipReaderError(failure.message);
        LogFailure(failure);
    }
    if (callback) callback->OnFinished(result.ok());
    return result.ok();
}

// The file form: everything that fails, the reader's errors too, is logged
// and told as a failure.
ZipResult UnzipArchiveFile(const std::string& filePathName, const std::string& outputPath,
                           const std::string& password, ZipUtility::UnzipCallback* callback) {
    auto file = std::make_unique<std::ifstream>();
    file->open(filePathName, std::ios::binary);
    if (!*file) return ZipResult::Fail(ZipFault::kArchiveFile, ErrnoText("cannot open", filePathName, errno));
    return UnzipEntries(std::move(file), outputPath, password, callback);
}

}  // namespace

// ---- public operations -------------------------------------------------------

bool ZipUtility::Zip(const std::vector<std::string>* _fileOrDirectoryArray,
                     const std::string& _outputPathName, const std::string& _password,
                     ZipCallback* _zipCallback) {
    auto finish = [&](bool result) {
        if (_zipCallback) _zipCallback->OnFinished(result);
        return result;
    };
    if (!_fileOrDirectoryArray || _outputPathName.empty()) return finish(false);

    // What PackArchive lets through (a handler's error past the step guards,
    // the lazy library's) leaves here as it is, without OnFinished, and so
    // does an error of OnFinished's own handler.
    const ZipResult result = PackArchive(*_fileOrDirectoryArray, _outputPathName, _password, _zipCallback);
    if (result) return finish(true);
    const ZipFailure& failure = result.failure();
    switch (failure.fault) {
        case ZipFault::kCannotCreate:
            // No OnFinished: the output cannot be had at all, and the caller
            // learns of it from the exception before any entry was asked about.
            throw std::runtime_error(failure.message);
        case ZipFault::kSkippedName:
            // No OnFinished on purpose: a listed .meta or .DS_Store file ends
            // the call at once, and the caller learns of it only from the
            // result. Scripts see the framework behave so; do not add the callback.
            return false;
        case ZipFault::kMissingPath:
            // Told, not logged.
            return finish(false);
        default:
            // The file, folder and archive failures: logged, then told.
            LogFailure(failure);
            return finish(false);
    }
}

bool ZipUtility::UnzipFile(std::unique_ptr<std::istream> _inputStream, const std::string& _outputPath,
                           const std::string& _password, UnzipCallback* _unzipCallback) {
    if (!_inputStream || _outputPath.empty()) {
        if (_unzipCallback) _unzipCallback->OnFinished(false);
        return false;
    }
    return UnzipReported(std::move(_inputStream), _outputPath, _password, _unzipCallback);
}

bool ZipUtility::UnzipFile(const std::string& _filePathName, const std::string& _outputPath,
                           const std::string& _password, UnzipCallback* _unzipCallback) {
    UnzipFinisher finish{_unzipCallback};
    if (_filePathName.empty() || _outputPath.empty()) {
        finish(false);
        return false;
    }
    try {
        const ZipResult result = UnzipArchiveFile(_filePathName, _outputPath, _password, _unzipCallback);
        if (!result) LogFailure(result.failure());
        finish(result.ok());
        return result.ok();
    } catch (const std::exception& e) {
        // A handler's error, the file system's or the lazy library's: logged
        // and told like any failure. When OnFinished's own handler failed it
        // is not told again.
        Log::Error(std::string("[ZipUtility.UnzipFile]: ") + e.what());
        finish(false);
        return false;
    }
}

bool ZipUtility::UnzipFile(const std::vector<std::uint8_t>* _fileBytes, const std::string& _outputPath,
                           const std::string& _password, UnzipCallback* _unzipCallback) {
    if (!_fileBytes || _outputPath.empty()) {
        if (_unzipCallback) _unzipCallback->OnFinished(false);
        return false;
    }
    return UnzipReported(std::make_unique<MemoryStream>(_fileBytes->data(), _fileBytes->size()), _outputPath,
                         _password, _unzipCallback);
}

}  // namespace ardel
