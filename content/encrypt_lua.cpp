// Script bindings of the script container, tree tools and file helpers
// (Encrypt) and the digests (Crypto).
#include "bridge/binding.h"
#include "core/common_utils.h"
#include "content/encrypt.h"

namespace ardel {

namespace {
struct CryptoStatics {};

std::span<const std::uint8_t> Span(const std::string& s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}
std::optional<std::string> Text(const std::optional<Encrypt::Bytes>& b) {
    if (!b) return std::nullopt;
    return std::string(b->begin(), b->end());
}
}  // namespace

void RegisterEncryptBindings() {
    lua::Class<Encrypt>("Encrypt")
        // Absent (nil) when the data fails the container's length check.
        .Static("DeEnOneLua", [](const std::string& data) { return Text(Encrypt::DeEnOneLua(Span(data))); })
        .Params("luaStr")
        .Static("DeEnOneJson", [](const std::string& data) { return Text(Encrypt::DeEnOneJson(Span(data))); })
        .Params("luaStr")
        .Static("EnOneLua", [](const std::string& data) {
            auto out = Encrypt::EnOneLua(Span(data));
            return std::string(out.begin(), out.end());
        })
        .Params("luaStr")
        // The tree tools, in place; the first failure raises, files done before stay done.
        .Static("EnAllLua", [](const std::string& path) { Encrypt::EnAllLua(path); })
        .Params("path")
        .Static("DeEnAllLua", [](const std::string& path) { Encrypt::DeEnAllLua(path); })
        .Params("path")
        .Static("EncrypJson", [](const std::string& path) { Encrypt::EncrypJson(path); })
        .Params("path")
        // Absent (nil) for a file that does not exist.
        .Static("LoadText", [](const std::string& path) { return Encrypt::LoadText(path); })
        .Params("resName")
        .Static("BLoadText", [](const std::string& path) { return Text(Encrypt::BLoadText(path)); })
        .Params("resName")
        // A Lua string is both the text and the byte form: written as it is.
        .Static("WriteText", [](const std::string& path, const std::string& data) { Encrypt::WriteText(path, Span(data)); })
        .Params("path, str");
    lua::Class<CryptoStatics>("Crypto")
        .Static("MD5ByStrLen", [](const std::string& bytes, std::int32_t count) { return Crypto::MD5ByStrLen(bytes, count); })
        .Params("inputBytes, count")
        .Static("MD5File", [](const std::string& path) { return Crypto::MD5File(path); })
        .Params("filePath");
}

}  // namespace ardel
