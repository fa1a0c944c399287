#pragma once
// The folder walks behind Encrypt::EnAllLua, DeEnAllLua and EncrypJson, with
// the key passed in and a progress hook, so tools can report as they go.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/xxtea.h"

namespace ardel::encrypt_tools {

// Stops a walk. `file` is the file or folder that failed; `filesDone` counts
// the files written before it, which stay written.
struct EncryptToolError : std::runtime_error {
    EncryptToolError(const std::string& message, std::filesystem::path file, std::size_t filesDone)
        : std::runtime_error(message), file(std::move(file)), filesDone(filesDone) {}
    std::filesystem::path file;
    std::size_t filesDone;
};

// Called after each file is written, with that file (the copy, for JSON) and
// the number of files written so far.
using Progress = std::function<void(const std::filesystem::path& file, std::size_t done)>;

// Encrypts in place every file of the tree whose name contains ".lua";
// sub-folders first, depth first. Returns the number of files written.
std::size_t EnAllLua(const std::filesystem::path& path, const xxtea::Key& key, const Progress& progress = {});
// The same, decrypting; a file that fails the length check stops the walk and
// is left as it was.
std::size_t DeEnAllLua(const std::filesystem::path& path, const xxtea::Key& key, const Progress& progress = {});
// EnAllLua on every sub-folder, then an encrypted copy of each file directly
// in `path` whose name contains ".json" and not ".meta", written under the
// same name into the sibling folder `path` + "_e".
std::size_t EncrypJson(const std::filesystem::path& path, const xxtea::Key& key, const Progress& progress = {});

// The files EnAllLua (with `json`, the in-place part of EncrypJson) would
// encrypt that already hold a valid container under `key`, so that a tool can
// refuse to encrypt them twice. Writes nothing; empty files are never listed.
// Throws EncryptToolError as the walks do.
std::vector<std::filesystem::path> FindEncrypted(const std::filesystem::path& path, const xxtea::Key& key,
                                                 bool json = false);

// Whole-file read; throws std::runtime_error naming the file.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& file);
// Replaces the file's content through a temporary file in the same folder, so
// a failed write never leaves a half-written file; keeps the file's permissions.
void ReplaceFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

}  // namespace ardel::encrypt_tools
