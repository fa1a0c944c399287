#include "content/encrypt_tools.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>

#include "engine/base/atomic_file.h"

namespace ardel::encrypt_tools {
namespace fs = std::filesystem;
namespace {

// Scan reads the files an encryption would select and writes nothing.
enum class Mode { Encrypt, Decrypt, Scan };

struct Walk {
    Walk(const xxtea::Key& k, const Progress& p) : key(k), progress(p) {}

    const xxtea::Key& key;
    const Progress& progress;
    std::size_t done = 0;
    std::vector<fs::path> encrypted;  // Scan: selected files that already decrypt under the key
    // Folders on the current descent, so a link back to an ancestor is not
    // walked again and again.
    std::set<fs::path> ancestors;

    [[noreturn]] void Fail(const std::string& message, const fs::path& file) const {
        throw EncryptToolError(message, file, done);
    }

    void Wrote(const fs::path& file) {
        ++done;
        if (progress) progress(file, done);
    }

    std::vector<uint8_t> Read(const fs::path& file) const {
        try {
            return ReadFile(file);
        } catch (const std::exception& e) {
            Fail(e.what(), file);
        }
    }

    void Write(const fs::path& file, std::span<const std::uint8_t> bytes) {
        try {
            ReplaceFile(file, bytes);
        } catch (const std::exception& e) {
            Fail(e.what(), file);
        }
        Wrote(file);
    }

    // Sub-folders and files directly in `path`, each in the file system's order.
    void List(const fs::path& path, std::vector<fs::path>& folders, std::vector<fs::path>& files) const {
        std::error_code ec;
        if (!fs::is_directory(path, ec)) Fail("folder not found: " + path.string(), path);
        fs::directory_iterator it(path, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code typeEc;
            if (it->is_directory(typeEc)) folders.push_back(it->path());
            else if (it->is_regular_file(typeEc)) files.push_back(it->path());
        }
        if (ec) Fail("cannot list " + path.string() + ": " + ec.message(), path);
    }

    void AllLua(const fs::path& path, Mode mode) {
        std::vector<fs::path> folders, files;
        List(path, folders, files);
        std::error_code ec;
        fs::path canonical = fs::canonical(path, ec);
        if (ec) canonical = fs::absolute(path, ec);
        if (!ancestors.insert(canonical).second) return;
        for (const auto& folder : folders) AllLua(folder, mode);
        for (const auto& file : files) {
            // Matched on the file's own name: a folder called "x.lua" must not
            // pull every file below it into the walk.
            if (file.filename().string().find(".lua") == std::string::npos) continue;
            auto bytes = Read(file);
            if (mode == Mode::Scan) {
                // An empty file is both plain and encrypted; encrypting it changes nothing.
                if (!bytes.empty() && xxtea::DecryptContainer(bytes, key)) encrypted.push_back(file);
            } else if (mode == Mode::Encrypt) {
                Write(file, xxtea::EncryptContainer(bytes, key));
            } else {
                auto plain = xxtea::DecryptContainer(bytes, key);
                if (!plain)
                    Fail(file.string() + ": not an encrypted file, or encrypted with another key (length check failed)",
                         file);
                Write(file, *plain);
            }
        }
        ancestors.erase(canonical);
    }

    void Json(const fs::path& path, Mode mode = Mode::Encrypt) {
        std::vector<fs::path> folders, files;
        List(path, folders, files);
        for (const auto& folder : folders) AllLua(folder, mode);
        if (mode == Mode::Scan) return;  // the copies are made from the sources, never twice
        for (const auto& file : files) {
            const std::string name = file.filename().string();
            if (name.find(".json") == std::string::npos || name.find(".meta") != std::string::npos) continue;
            auto bytes = Read(file);
            const fs::path outDir = file.parent_path().string() + "_e";
            std::error_code ec;
            fs::create_directories(outDir, ec);
            if (ec) Fail("cannot create " + outDir.string() + ": " + ec.message(), outDir);
            Write(outDir / file.filename(), xxtea::EncryptContainer(bytes, key));
        }
    }
};

}  // namespace

std::vector<std::uint8_t> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string() + ": " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), size);
    }
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return bytes;
}

void ReplaceFile(const fs::path& file, std::span<const std::uint8_t> bytes) {
    // The temporary is a hidden name (a copy left by a crash is never
    // selected by a later walk) and keeps the file's permissions.
    std::string error;
    if (!engine::WriteFileAtomically(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, &error))
        throw std::runtime_error(error);
}

std::size_t EnAllLua(const fs::path& path, const xxtea::Key& key, const Progress& progress) {
    Walk walk(key, progress);
    walk.AllLua(path, Mode::Encrypt);
    return walk.done;
}

std::size_t DeEnAllLua(const fs::path& path, const xxtea::Key& key, const Progress& progress) {
    Walk walk(key, progress);
    walk.AllLua(path, Mode::Decrypt);
    return walk.done;
}

std::size_t EncrypJson(const fs::path& path, const xxtea::Key& key, const Progress& progress) {
    Walk walk(key, progress);
    walk.Json(path);
    return walk.done;
}

std::vector<fs::path> FindEncrypted(const fs::path& path, const xxtea::Key& key, bool json) {
    Progress none;
    Walk walk(key, none);
    if (json) {
        walk.Json(path, Mode::Scan);
    } else {
        walk.AllLua(path, Mode::Scan);
    }
    return std::move(walk.encrypted);
}

}  // namespace ardel::encrypt_tools
