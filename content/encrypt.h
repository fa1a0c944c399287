#pragma once
// Encrypt: the key for shipped script and JSON content, single-buffer
// decryption for the loaders, the folder tools (encrypt_tools.cpp) and plain
// file helpers.
//
// The key is content: the engine build reads it from the built-in UI object
// "Config/hi". This class does not know where it comes from; whoever owns the
// engine installs a provider with SetKeyProvider, and it is asked once, on the
// first use of the key. Tools that take the key from elsewhere call SetKey.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ardel {

class Encrypt {
public:
    using Bytes = std::vector<std::uint8_t>;
    using KeyProvider = std::function<std::string()>;

    // Installs where the key comes from and forgets a key read before, so the
    // next use asks the new provider.
    static void SetKeyProvider(KeyProvider provider);
    // Sets the key directly; no provider is asked afterwards.
    static void SetKey(std::string keyText);
    // The key text; asks the provider on first use. Throws std::runtime_error
    // when there is neither a key nor a provider.
    static const std::string& key();

    // Decrypts one script file; absent when it fails the container's length check.
    static std::optional<Bytes> DeEnOneLua(std::span<const std::uint8_t> luaStr);
    // The same operation, for JSON data.
    static std::optional<Bytes> DeEnOneJson(std::span<const std::uint8_t> luaStr);
    // Encrypts one buffer into the container (empty stays empty).
    static Bytes EnOneLua(std::span<const std::uint8_t> luaStr);

    // Folder tools (encrypt_tools.cpp). Each stops with EncryptToolError on
    // the first failure; files processed before stay processed.
    static void EnAllLua(const std::filesystem::path& path);
    static void DeEnAllLua(const std::filesystem::path& path);
    static void EncrypJson(const std::filesystem::path& path);

    // The file's text; a leading byte-order mark (UTF-8, or UTF-16 converted
    // to UTF-8) is dropped. Absent when the file does not exist.
    static std::optional<std::string> LoadText(const std::filesystem::path& resName);
    // The file's bytes; absent when the file does not exist.
    static std::optional<Bytes> BLoadText(const std::filesystem::path& resName);
    // Create or replace the file (text is written as UTF-8 without a mark).
    static void WriteText(const std::filesystem::path& path, std::string_view str);
    static void WriteText(const std::filesystem::path& path, std::span<const std::uint8_t> bys);
};

}  // namespace ardel
