#include "content/encrypt.h"

#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "content/encrypt_tools.h"
#include "content/xxtea.h"
#include "engine/base/utf8.h"

namespace ardel {
namespace {

struct KeyState {
    Encrypt::KeyProvider provider;
    std::optional<std::string> key;
};

KeyState& State() {
    static KeyState state;
    return state;
}

// UTF-16 text after its mark, to UTF-8; unpaired surrogates and a dangling odd
// byte become U+FFFD.
std::string Utf16ToUtf8(std::span<const std::uint8_t> b, bool bigEndian) {
    auto unit = [&](std::size_t i) -> std::uint32_t {
        return bigEndian ? (std::uint32_t{b[i]} << 8) | b[i + 1] : (std::uint32_t{b[i + 1]} << 8) | b[i];
    };
    std::string out;
    std::size_t i = 0;
    for (; i + 1 < b.size(); i += 2) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
            const std::uint32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                utf8::Append(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        utf8::Append(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    if (i < b.size()) utf8::Append(out, 0xFFFD);
    return out;
}

}  // namespace

void Encrypt::SetKeyProvider(KeyProvider provider) {
    State().provider = std::move(provider);
    State().key.reset();
}

void Encrypt::SetKey(std::string keyText) { State().key = std::move(keyText); }

const std::string& Encrypt::key() {
    auto& state = State();
    if (!state.key) {
        if (!state.provider) throw std::runtime_error("Encrypt: no key set and no key provider installed");
        state.key = state.provider();
    }
    return *state.key;
}

std::optional<Encrypt::Bytes> Encrypt::DeEnOneLua(std::span<const std::uint8_t> luaStr) {
    return xxtea::DecryptContainer(luaStr, xxtea::MakeKey(key()));
}

std::optional<Encrypt::Bytes> Encrypt::DeEnOneJson(std::span<const std::uint8_t> luaStr) { return DeEnOneLua(luaStr); }

Encrypt::Bytes Encrypt::EnOneLua(std::span<const std::uint8_t> luaStr) {
    return xxtea::EncryptContainer(luaStr, xxtea::MakeKey(key()));
}

void Encrypt::EnAllLua(const std::filesystem::path& path) { encrypt_tools::EnAllLua(path, xxtea::MakeKey(key())); }

void Encrypt::DeEnAllLua(const std::filesystem::path& path) {
    encrypt_tools::DeEnAllLua(path, xxtea::MakeKey(key()));
}

void Encrypt::EncrypJson(const std::filesystem::path& path) {
    encrypt_tools::EncrypJson(path, xxtea::MakeKey(key()));
}

std::optional<Encrypt::Bytes> Encrypt::BLoadText(const std::filesystem::path& resName) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(resName, ec)) return std::nullopt;
    return encrypt_tools::ReadFile(resName);
}

std::optional<std::string> Encrypt::LoadText(const std::filesystem::path& resName) {
    auto bytes = BLoadText(resName);
    if (!bytes) return std::nullopt;
    std::span<const std::uint8_t> b(*bytes);
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) b = b.subspan(3);
    else if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return Utf16ToUtf8(b.subspan(2), false);
    else if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return Utf16ToUtf8(b.subspan(2), true);
    return std::string(b.begin(), b.end());
}

void Encrypt::WriteText(const std::filesystem::path& path, std::string_view str) {
    WriteText(path, std::span(reinterpret_cast<const std::uint8_t*>(str.data()), str.size()));
}

void Encrypt::WriteText(const std::filesystem::path& path, std::span<const std::uint8_t> bys) {
    encrypt_tools::ReplaceFile(path, bys);
}

}  // namespace ardel
