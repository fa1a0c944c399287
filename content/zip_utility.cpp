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

struct Packer {
    zip_t* archive;
    const std::string& password;
    ZipUtility::ZipCallback* callback;
    std::time_t entryTime;
    // Canonical paths of the folders being packed, outermost first: a
    // folder link that points back into them would never end.
    std::vector<fs::path> openFolders;

    void ApplyEntrySettings(zip_int64_t index, bool compress) {
        if (compress && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                                 ZIP_CM_DEFLATE, 6) != 0)
            throw std::runtime_error(ArchiveErrorText(archive));
        if (zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), entryTime, 0) != 0)
            throw std::runtime_error(ArchiveErrorText(archive));
        if (!password.empty() &&
            zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE,
                                    password.c_str()) != 0)
            throw std::runtime_error(ArchiveErrorText(archive));
    }

    static void* ReadWhole(const fs::path& path, std::size_t& length) {
        // Non-blocking so that a named pipe is refused below instead of waiting
        // for a writer; it changes nothing for regular files.
        Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (fd.get() < 0) throw std::runtime_error(ErrnoText("cannot open", path, errno));
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            throw std::runtime_error(ErrnoText("cannot read", path, errno));
        if (!S_ISREG(st.st_mode)) throw std::runtime_error(ErrnoText("cannot read", path, EINVAL));
        std::size_t capacity = static_cast<std::size_t>(st.st_size);
        // libzip takes the buffer over and frees it with free().
        auto* data = static_cast<char*>(std::malloc(capacity ? capacity : 1));
        if (!data) throw std::bad_alloc();
        std::size_t used = 0;
        for (;;) {
            if (used == capacity) {
                // The file grew while being read: keep reading to its end.
                std::size_t bigger = capacity ? capacity * 2 : 65536;
                auto* grown = static_cast<char*>(std::realloc(data, bigger));
                if (!grown) {
                    std::free(data);
                    throw std::bad_alloc();
                }
                data = grown;
                capacity = bigger;
            }
            ssize_t n = ::read(fd.get(), data + used, capacity - used);
            if (n < 0) {
                if (errno == EINTR) continue;
                int error = errno;
                std::free(data);
                throw std::runtime_error(ErrnoText("cannot read", path, error));
            }
            if (n == 0) break;
            used += static_cast<std::size_t>(n);
        }
        length = used;
        return data;
    }

    bool ZipFile(const fs::path& _filePathName, const std::string& _parentRelPath) {
        ArchiveEntry entry;
        try {
            entry.name = JoinRel(_parentRelPath, _filePathName.filename().string());
            entry.dateTime = entryTime;
            if (callback && !callback->OnPreZip(entry)) return true;

            std::size_t length = 0;
            void* data = ReadWhole(_filePathName, length);
            entry.size = static_cast<std::int64_t>(length);
            zip_source_t* source = BufferSource::Create(archive, static_cast<char*>(data), length, entryTime);
            if (!source) throw std::runtime_error(ArchiveErrorText(archive));
            zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_GUESS);
            if (index < 0) {
                zip_source_free(source);
                throw std::runtime_error(ArchiveErrorText(archive));
            }
            ApplyEntrySettings(index, true);
        } catch (const std::exception& e) {
            Log::Error(std::string("[ZipUtility.ZipFile]: ") + e.what());
            return false;
        }
        if (callback) callback->OnPostZip(entry);
        return true;
    }

    bool ZipDirectory(const fs::path& _path, const std::string& _parentRelPath) {
        ArchiveEntry entry;
        std::vector<fs::path> folders;
        std::string relPath;
        try {
            const std::string ownName = OwnName(_path);
            relPath = JoinRel(_parentRelPath, ownName);
            entry.name = relPath + "/";
            entry.dateTime = entryTime;
            entry.size = 0;
            entry.isDirectory = true;

            fs::path canonical = fs::canonical(_path);
            if (std::find(openFolders.begin(), openFolders.end(), canonical) != openFolders.end())
                throw std::runtime_error("'" + _path.string() + "' leads back into a folder being packed");

            if (callback && !callback->OnPreZip(entry)) return true;

            // Added like a file (not zip_dir_add) so the entry source carries the
            // fixed time too; the attributes mark it as a folder.
            zip_source_t* source = BufferSource::Create(archive, nullptr, 0, entryTime);
            if (!source) throw std::runtime_error(ArchiveErrorText(archive));
            zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_GUESS);
            if (index < 0) {
                zip_source_free(source);
                throw std::runtime_error(ArchiveErrorText(archive));
            }
            if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0 ||
                zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                 0040777u << 16) != 0)
                throw std::runtime_error(ArchiveErrorText(archive));
            ApplyEntrySettings(index, false);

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
                ZipFile(file, relPath);  // a failed file is logged and left out
            }
        } catch (const std::exception& e) {
            Log::Error(std::string("[ZipUtility.ZipDirectory]: ") + e.what());
            return false;
        }
        for (const fs::path& folder : folders) {
            if (!ZipDirectory(folder, relPath)) return false;
        }
        openFolders.pop_back();
        if (callback) callback->OnPostZip(entry);
        return true;
    }
};

// libzip leaves no file at all for an archive without entries; write the bare
// end-of-central-directory record so the output is a valid empty archive.
bool WriteEmptyArchive(const std::string& path) {
    const char record[22] = {0x50, 0x4b, 0x05, 0x06};
    return engine::WriteFileAtomically(path, std::string_view(record, sizeof record));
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

ArchivePtr OpenReader(std::unique_ptr<std::istream> stream) {
    auto* ctx = new StreamSource;
    ctx->stream = std::move(stream);
    zip_error_init(&ctx->error);
    std::istream& in = *ctx->stream;
    in.seekg(0, std::ios::end);
    std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (end < 0 || !in) {
        zip_error_fini(&ctx->error);
        delete ctx;
        throw ZipReaderError("the archive stream cannot seek");
    }
    ctx->size = static_cast<zip_uint64_t>(end);

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&StreamSource::Callback, ctx, &error);
    if (!source) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        zip_error_fini(&ctx->error);
        delete ctx;
        throw ZipReaderError(text);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        zip_source_free(source);  // frees ctx and the stream
        throw ZipReaderError(text);
    }
    zip_error_fini(&error);
    return ArchivePtr(archive);
}

// Where an entry lands below the output folder, or an error when its name
// would put it anywhere else.
fs::path TargetPath(const fs::path& outputPath, const std::string& name) {
    fs::path rel(name);
    if (rel.has_root_name() || rel.has_root_directory())
        throw std::runtime_error("entry '" + name + "' has an absolute name");
    fs::path normal = rel.lexically_normal();
    if (!normal.empty() && *normal.begin() == "..")
        throw std::runtime_error("entry '" + name + "' lies outside the output folder");
    return outputPath / normal;
}

constexpr std::size_t kCopyBufferSize = 1 << 20;

// Copies one entry into its target file. The bytes go to a part file that
// replaces the target only once the reader has checked the whole entry (its
// CRC comes last), so a damaged entry leaves no partial file behind. An
// entry that inflates to more than the size it declares (`declared`, when
// the directory gives one) is refused once one byte past it has been read:
// a matching CRC is no proof of a sane size. Errors of the reader come out
// as ZipReaderError, errors of the target as std::system_error.
void WriteEntry(zip_t* archive, zip_uint64_t index, const std::string& name, std::optional<zip_uint64_t> declared,
                const fs::path& target, std::vector<char>& buffer) {
    EntryFilePtr in(zip_fopen_index(archive, index, 0));
    if (!in) throw ZipReaderError(ArchiveErrorText(archive));
    // A temporary beside the target (a killed run's is removed by the next).
    AtomicFile out(target);
    if (!out.ok()) throw std::runtime_error(out.error());
    zip_uint64_t written = 0;
    for (;;) {
        zip_uint64_t want = buffer.size();
        if (declared) want = std::min<zip_uint64_t>(want, *declared - std::min(written, *declared) + 1);
        zip_int64_t got = zip_fread(in.get(), buffer.data(), want);
        if (got < 0) throw ZipReaderError(zip_file_strerror(in.get()));
        if (got == 0) break;
        written += static_cast<zip_uint64_t>(got);
        if (declared && written > *declared) {
            throw ZipReaderError("entry '" + name + "' holds more than the " + std::to_string(*declared) +
                                 " bytes it declares");
        }
        if (!out.Write(buffer.data(), static_cast<std::size_t>(got))) throw std::runtime_error(out.error());
    }
    if (!out.Commit()) throw std::runtime_error(out.error());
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

bool UnzipStream(std::unique_ptr<std::istream> stream, const std::string& outputPath,
                 const std::string& password, UnzipFinisher& finish) {
    ZipUtility::UnzipCallback* callback = finish.callback;
    if (!stream || outputPath.empty()) {
        finish(false);
        return false;
    }
    const fs::path output(outputPath);
    fs::create_directories(output);

    ArchivePtr archive = OpenReader(std::move(stream));
    if (!password.empty()) zip_set_default_password(archive.get(), password.c_str());

    std::vector<char> buffer(kCopyBufferSize);
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        if (zip_stat_index(archive.get(), index, 0, &st) != 0)
            throw ZipReaderError(ArchiveErrorText(archive.get()));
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
                throw ZipReaderError("entry '" + entry.name + "': encryption method not supported");
            if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
                throw ZipReaderError("entry '" + entry.name + "': compression method not supported");
        }

        try {
            fs::path target = TargetPath(output, entry.name);
            if (entry.isDirectory) {
                fs::create_directories(target);
                continue;
            }
            const std::optional<zip_uint64_t> declared =
                (st.valid & ZIP_STAT_SIZE) ? std::optional<zip_uint64_t>(st.size) : std::nullopt;
            WriteEntry(archive.get(), index, entry.name, declared, target, buffer);
        } catch (const ZipReaderError&) {
            throw;
        } catch (const std::exception& e) {
            Log::Error(std::string("[ZipUtility.UnzipFile]: ") + e.what());
            archive.reset();
            finish(false);
            return false;
        }
        if (callback) callback->OnPostUnzip(entry);
    }
    archive.reset();
    finish(true);
    return true;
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

    // Replace any old file now, so a failed run leaves no stale archive behind.
    {
        std::ofstream create(_outputPathName, std::ios::binary | std::ios::trunc);
        if (!create)
            throw std::runtime_error(ErrnoText("cannot create", _outputPathName, errno));
    }
    int error = 0;
    ArchivePtr archive(zip_open(_outputPathName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        std::string text = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw std::runtime_error("cannot create '" + _outputPathName + "': " + text);
    }

    Packer packer{archive.get(), _password, _zipCallback, FixedEntryTime(), {}};
    for (const std::string& item : *_fileOrDirectoryArray) {
        const fs::path path(item);
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            if (!packer.ZipDirectory(path, "")) return finish(false);
        } else if (fs::exists(path, ec)) {
            if (EndsWithSkipped(item)) return false;
            if (!packer.ZipFile(path, "")) return finish(false);
        } else {
            return finish(false);
        }
    }

    if (zip_get_num_entries(archive.get(), 0) == 0) {
        archive.reset();
        if (!WriteEmptyArchive(_outputPathName)) {
            Log::Error("[ZipUtility.Zip]: " + ErrnoText("cannot write", _outputPathName, errno));
            return finish(false);
        }
        return finish(true);
    }
    if (zip_close(archive.get()) != 0) {
        Log::Error("[ZipUtility.Zip]: " + ArchiveErrorText(archive.get()));
        return finish(false);
    }
    archive.release();  // zip_close freed it
    return finish(true);
}

bool ZipUtility::UnzipFile(std::unique_ptr<std::istream> _inputStream, const std::string& _outputPath,
                           const std::string& _password, UnzipCallback* _unzipCallback) {
    UnzipFinisher finish{_unzipCallback};
    return UnzipStream(std::move(_inputStream), _outputPath, _password, finish);
}

bool ZipUtility::UnzipFile(const std::string& _filePathName, const std::string& _outputPath,
                           const std::string& _password, UnzipCallback* _unzipCallback) {
    UnzipFinisher finish{_unzipCallback};
    if (_filePathName.empty() || _outputPath.empty()) {
        finish(false);
        return false;
    }
    try {
        auto file = std::make_unique<std::ifstream>();
        file->open(_filePathName, std::ios::binary);
        if (!*file) throw std::runtime_error(ErrnoText("cannot open", _filePathName, errno));
        return UnzipStream(std::move(file), _outputPath, _password, finish);
    } catch (const std::exception& e) {
        Log::Error(std::string("[ZipUtility.UnzipFile]: ") + e.what());
        finish(false);
        return false;
    }
}

bool ZipUtility::UnzipFile(const std::vector<std::uint8_t>* _fileBytes, const std::string& _outputPath,
                           const std::string& _password, UnzipCallback* _unzipCallback) {
    UnzipFinisher finish{_unzipCallback};
    if (!_fileBytes || _outputPath.empty()) {
        finish(false);
        return false;
    }
    return UnzipStream(std::make_unique<MemoryStream>(_fileBytes->data(), _fileBytes->size()),
                       _outputPath, _password, finish);
}

}  // namespace ardel
