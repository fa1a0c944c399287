// ardel zip / ardel unzip: pack files and folders into a ZIP archive and
// unpack one, with a progress line per entry when stderr is a terminal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/command.h"
#include "content/zip_utility.h"
#include "engine/base/log.h"

namespace ardel::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPasswordEnv = "ARDEL_ZIP_PASSWORD";

const char* const kPasswordFooter =
    "Password: --password P shows the password to every user of the machine in the\n"
    "process list; prefer --password-file FILE (its first line is the password) or the\n"
    "environment variable ARDEL_ZIP_PASSWORD. --password and --password-file exclude\n"
    "each other; either wins over the environment. The password is never printed.";

struct PasswordOptions {
    std::string password;
    std::string passwordFile;

    void Add(CLI::App* cmd) {
        auto* inline_opt = cmd->add_option("--password", password,
                                           "Password (traditional ZIP encryption); visible in the process list");
        cmd->add_option("--password-file", passwordFile, "Read the password from the first line of FILE")
            ->excludes(inline_opt);
    }

    std::string Resolve() const {
        if (!password.empty()) return password;
        if (!passwordFile.empty()) {
            std::ifstream in(passwordFile, std::ios::binary);
            if (!in) throw UsageError("cannot read password file '" + passwordFile + "'");
            std::string line;
            std::getline(in, line);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) throw UsageError("password file '" + passwordFile + "' is empty");
            return line;
        }
        if (const char* env = std::getenv(kPasswordEnv)) return env;
        return {};
    }
};

// One line on the terminal, rewritten per entry; log lines clear it first so
// they are not mixed into it.
class Progress {
public:
    explicit Progress(const char* verb) : m_verb(verb), m_tty(::isatty(STDERR_FILENO) == 1) {
        engine::Log::SetSink([this](const engine::LogEntry& entry) {
            Clear();
            engine::Log::WriteToStderr(entry);
        });
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress() {
        Clear();
        engine::Log::SetSink({});
    }

    void Step(const std::string& name) {
        ++m_count;
        if (!m_tty) return;
        std::fprintf(stderr, "\r\033[K%s %zu: %s", m_verb, m_count, name.c_str());
        std::fflush(stderr);
        m_shown = true;
    }
    void Clear() {
        if (!m_shown) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_shown = false;
    }
    std::size_t count() const { return m_count; }

private:
    const char* m_verb;
    bool m_tty;
    bool m_shown = false;
    std::size_t m_count = 0;
};

class ZipProgress : public ZipUtility::ZipCallback {
public:
    explicit ZipProgress(Progress& progress) : m_progress(progress) {}
    bool OnPreZip(const ArchiveEntry& entry) override {
        m_open.insert(entry.name);
        return true;
    }
    void OnPostZip(const ArchiveEntry& entry) override {
        m_open.erase(entry.name);
        m_progress.Step(entry.name);
    }
    // Files that were started but never written: the packer logged them and
    // left them out.
    std::vector<std::string> Failed() const {
        std::vector<std::string> failed;
        for (const auto& name : m_open)
            if (name.empty() || name.back() != '/') failed.push_back(name);
        if (failed.empty())
            for (const auto& name : m_open) failed.push_back(name);
        return failed;
    }

private:
    Progress& m_progress;
    std::set<std::string> m_open;
};

class UnzipProgress : public ZipUtility::UnzipCallback {
public:
    explicit UnzipProgress(Progress& progress) : m_progress(progress) {}
    bool OnPreUnzip(const ArchiveEntry& entry) override {
        m_current = entry.name;
        if (entry.isDirectory) m_progress.Step(entry.name);
        return true;
    }
    void OnPostUnzip(const ArchiveEntry& entry) override { m_progress.Step(entry.name); }
    const std::string& current() const { return m_current; }

private:
    Progress& m_progress;
    std::string m_current;
};

struct ZipOptions {
    std::string output;
    std::vector<std::string> paths;
    PasswordOptions password;
};

int RunZip(const ZipOptions& opts) {
    for (const auto& path : opts.paths) {
        std::error_code ec;
        if (!fs::exists(path, ec)) throw UsageError("no such file or folder: " + path);
        if (!fs::is_directory(path, ec) &&
            (path.ends_with(".meta") || path.ends_with(".DS_Store")))
            throw UsageError("cannot pack '" + path + "': .meta and .DS_Store files are never packed");
    }
    const std::string password = opts.password.Resolve();
    std::size_t entries = 0;
    std::vector<std::string> failed;
    bool ok = false;
    {
        Progress progress("zip");
        ZipProgress callback(progress);
        ok = ZipUtility::Zip(&opts.paths, opts.output, password, &callback);
        entries = progress.count();
        failed = callback.Failed();
    }
    if (!ok || !failed.empty()) {
        if (failed.empty())
            std::fprintf(stderr, "ardel: failed to write %s\n", opts.output.c_str());
        for (const auto& name : failed)
            std::fprintf(stderr, "ardel: failed at entry '%s'\n", name.c_str());
        return 1;
    }
    std::error_code ec;
    auto size = fs::file_size(opts.output, ec);
    std::printf("zip: %s: %zu entries, %llu bytes%s\n", opts.output.c_str(), entries,
                static_cast<unsigned long long>(ec ? 0 : size), password.empty() ? "" : ", encrypted");
    return 0;
}

struct UnzipOptions {
    std::string archive;
    std::string output;
    PasswordOptions password;
};

int RunUnzip(const UnzipOptions& opts) {
    std::error_code ec;
    if (!fs::is_regular_file(opts.archive, ec)) throw UsageError("no such archive: " + opts.archive);
    // libzip opens an empty file as an archive without entries; it is no archive at all.
    if (fs::file_size(opts.archive, ec) == 0 && !ec) throw UsageError(opts.archive + " is empty, not a zip archive");
    const std::string password = opts.password.Resolve();
    std::size_t entries = 0;
    std::string current;
    bool ok = false;
    {
        Progress progress("unzip");
        UnzipProgress callback(progress);
        ok = ZipUtility::UnzipFile(opts.archive, opts.output, password, &callback);
        entries = progress.count();
        current = callback.current();
    }
    if (!ok) {
        if (current.empty())
            std::fprintf(stderr, "ardel: cannot read %s\n", opts.archive.c_str());
        else
            std::fprintf(stderr, "ardel: failed at entry '%s'\n", current.c_str());
        return 1;
    }
    std::printf("unzip: %s: %zu entries into %s\n", opts.archive.c_str(), entries, opts.output.c_str());
    return 0;
}

}  // namespace

std::function<int()> AddZipCommand(CLI::App& parent) {
    auto opts = std::make_shared<ZipOptions>();
    auto* cmd = parent.add_subcommand(
        "zip",
        "Pack files and folders into a ZIP archive.\n"
        "Folders are stored with their content (\".meta\" and \".DS_Store\" files left out);\n"
        "every entry is DEFLATE-compressed at level 6 and dated 2017-12-01 00:00:00, so\n"
        "packing the same files twice gives the same archive.");
    cmd->add_option("OUT.zip", opts->output, "Archive to write (replaced if it exists)")->required();
    cmd->add_option("PATH", opts->paths, "Files and folders to pack, in this order")->required();
    opts->password.Add(cmd);
    cmd->footer(kPasswordFooter);
    return [opts] { return RunZip(*opts); };
}

std::function<int()> AddUnzipCommand(CLI::App& parent) {
    auto opts = std::make_shared<UnzipOptions>();
    auto* cmd = parent.add_subcommand(
        "unzip",
        "Unpack a ZIP archive into a folder.\n"
        "Entries are written below DIR only: an entry with an absolute name or one whose\n"
        "\"..\" parts climb out of DIR stops the run with an error. Folders are created\n"
        "from folder entries, so an archive must list a folder before the files in it.");
    cmd->add_option("FILE.zip", opts->archive, "Archive to unpack")->required();
    cmd->add_option("DIR", opts->output, "Folder to unpack into (created if missing)")->required();
    opts->password.Add(cmd);
    cmd->footer(kPasswordFooter);
    return [opts] { return RunUnzip(*opts); };
}

}  // namespace ardel::app
