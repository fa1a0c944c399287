#pragma once
// Packing files and folders into ZIP archives and unpacking archives into a
// folder, optionally with the traditional PKWARE password, with progress told
// through callback objects. Everything runs synchronously on the caller's
// thread; callbacks run on that thread before the call returns.
#include <cstdint>
#include <ctime>
#include <functional>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ardel {

// One archive entry as the packing and unpacking callbacks see it.
struct ArchiveEntry {
    std::string name;        // relative, "/"-separated; folders end with "/"
    std::int64_t size = -1;  // uncompressed bytes; -1 while not known yet
    std::time_t dateTime = 0;
    bool isDirectory = false;
};

// Raised by the archive reader: a damaged archive, a missing or wrong password.
class ZipReaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ZipUtility {
public:
    class ZipCallback {
    public:
        virtual ~ZipCallback() = default;
        // Asked before an entry is written; false skips it (a folder with
        // everything in it).
        virtual bool OnPreZip(const ArchiveEntry& _entry);
        // Told after a file's bytes, or a folder with all its content, were written.
        virtual void OnPostZip(const ArchiveEntry& _entry);
        virtual void OnFinished(bool _result);

    protected:
        ZipCallback() = default;
        ZipCallback(const ZipCallback&) = default;
        ZipCallback& operator=(const ZipCallback&) = default;
    };

    class UnzipCallback {
    public:
        virtual ~UnzipCallback() = default;
        virtual bool OnPreUnzip(const ArchiveEntry& _entry);
        virtual void OnPostUnzip(const ArchiveEntry& _entry);
        virtual void OnFinished(bool _result);

    protected:
        UnzipCallback() = default;
        UnzipCallback(const UnzipCallback&) = default;
        UnzipCallback& operator=(const UnzipCallback&) = default;
    };

    using EntryFilter = std::function<bool(const ArchiveEntry&)>;
    using EntryAction = std::function<void(const ArchiveEntry&)>;
    using ResultAction = std::function<void(bool)>;

    // Callbacks made of functions: each override calls its field when set.
    // An empty field answers true for the pre-entry question and does nothing
    // otherwise. The Lua glue fills the fields from script functions.
    class ZipLuaCallback : public ZipCallback {
    public:
        EntryFilter OnPreZipCB;
        EntryAction OnPostZipCB;
        ResultAction OnFinishedCB;

        bool OnPreZip(const ArchiveEntry& _entry) override;
        void OnPostZip(const ArchiveEntry& _entry) override;
        void OnFinished(bool _result) override;
    };

    class UnzipLuaCallback : public UnzipCallback {
    public:
        EntryFilter OnPreUnzipCB;
        EntryAction OnPostUnzipCB;
        ResultAction OnFinishedCB;

        bool OnPreUnzip(const ArchiveEntry& _entry) override;
        void OnPostUnzip(const ArchiveEntry& _entry) override;
        void OnFinished(bool _result) override;
    };

    // The date and time every packed entry carries: 2017-12-01 00:00:00 local.
    static std::time_t FixedEntryTime();

    // Packs the files and folders of the list, in order, into a new archive at
    // _outputPathName (replacing it). A null list is a failure. A listed .meta
    // or .DS_Store file returns false at once, without OnFinished; an output
    // that cannot be created is raised as std::runtime_error, before any callback.
    static bool Zip(const std::vector<std::string>* _fileOrDirectoryArray,
                    const std::string& _outputPathName, const std::string& _password,
                    ZipCallback* _zipCallback);

    // Unpacks an archive file. Reader errors are logged and reported as false.
    static bool UnzipFile(const std::string& _filePathName, const std::string& _outputPath,
                          const std::string& _password, UnzipCallback* _unzipCallback);
    // Unpacks an archive held in memory; a null buffer is a failure. Reader
    // errors reach the caller as ZipReaderError.
    static bool UnzipFile(const std::vector<std::uint8_t>* _fileBytes,
                          const std::string& _outputPath, const std::string& _password,
                          UnzipCallback* _unzipCallback);
    // Unpacks from a seekable stream, which the reader owns and closes. Reader
    // errors reach the caller as ZipReaderError.
    static bool UnzipFile(std::unique_ptr<std::istream> _inputStream,
                          const std::string& _outputPath, const std::string& _password,
                          UnzipCallback* _unzipCallback);

    ZipUtility() = delete;
};

}  // namespace ardel
