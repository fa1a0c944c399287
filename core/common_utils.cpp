#include "core/common_utils.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/utf8.h"

namespace ardel::Common {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool StartsWithBom(std::string_view buffer) { return buffer.substr(0, 3) == kBom; }

// Standard Base64 of a length that is a multiple of 4; "=" only as the last
// one or two characters.
std::string Base64Decode(std::string_view in) {
    std::string out;
    out.reserve(in.size() / 4 * 3);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        const bool last = i + 4 == in.size();
        int pad = 0;
        if (last && in[i + 3] == '=') pad = in[i + 2] == '=' ? 2 : 1;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            if (k >= 4 - static_cast<std::size_t>(pad)) {
                v <<= 6;
                continue;
            }
            const int d = Base64Value(in[i + k]);
            if (d < 0) {
                throw std::invalid_argument(fmt::format(
                    "URLBase64Decode: character {} is not URL-safe Base64", i + k));
            }
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        out += static_cast<char>((v >> 16) & 0xFF);
        if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(v & 0xFF);
    }
    return out;
}

[[noreturn]] void NotAbsolute(std::string_view url, std::string_view why) {
    throw std::invalid_argument(fmt::format("GetPathAndQueryFromURL: \"{}\" is not an absolute URL ({})", url, why));
}

bool IsSchemeChar(char c, bool first) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return alpha;
    return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

bool NeedsEscape(char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return b <= 0x20 || b >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
           c == '{' || c == '|' || c == '}';
}

std::string Escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (NeedsEscape(c)) {
            out += fmt::format("%{:02X}", static_cast<std::uint8_t>(c));
        } else {
            out += c;
        }
    }
    return out;
}

std::int32_t DefaultPort(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return -1;
}

bool NeedsHost(std::string_view scheme) { return DefaultPort(scheme) != -1; }

}  // namespace

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::string Base64Encode(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(in[k])); };
    for (; i + 3 <= in.size(); i += 3) {
        const std::uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = in.size() - i;
    if (rest == 1) {
        const std::uint32_t v = byte(i) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}


std::string GetBytesUTF8(std::string_view str) { return text::DecodeUtf8(str); }

std::optional<std::string> RemoveBOMRetString(std::optional<std::string_view> buffer) {
    if (!buffer) return std::nullopt;
    if (buffer->size() > 3 && StartsWithBom(*buffer)) {
        return text::DecodeUtf8(buffer->substr(3));
    }
    return text::DecodeUtf8(*buffer);
}

std::optional<std::string> RemoveBOMRetByte(std::optional<std::string_view> buffer) {
    if (!buffer) return std::nullopt;
    if (buffer->size() > 3 && StartsWithBom(*buffer)) {
        return std::string(buffer->substr(3));
    }
    return std::string(*buffer);
}

ParsedUrl GetPathAndQueryFromURL(std::string_view url) {
    ParsedUrl parsed;
    parsed.OriginalString = std::string(url);
    auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!url.empty() && isBlank(url.front())) url.remove_prefix(1);
    while (!url.empty() && isBlank(url.back())) url.remove_suffix(1);

    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) NotAbsolute(parsed.OriginalString, "no scheme");
    for (std::size_t i = 0; i < colon; ++i) {
        if (!IsSchemeChar(url[i], i == 0)) NotAbsolute(parsed.OriginalString, "bad scheme");
    }
    parsed.Scheme = LowerAscii(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);

    const bool hasAuthority = rest.substr(0, 2) == "//";
    if (hasAuthority) {
        rest.remove_prefix(2);
        const std::size_t end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);

        const std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            parsed.UserInfo = std::string(authority.substr(0, at));
            authority.remove_prefix(at + 1);
        }
        std::string_view host = authority;
        std::string_view port;
        if (!authority.empty() && authority.front() == '[') {
            const std::size_t close = authority.find(']');
            if (close == std::string_view::npos) NotAbsolute(parsed.OriginalString, "unclosed IPv6 host");
            host = authority.substr(0, close + 1);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') NotAbsolute(parsed.OriginalString, "bad host");
                port = after.substr(1);
            }
        } else if (const std::size_t pc = authority.rfind(':'); pc != std::string_view::npos) {
            host = authority.substr(0, pc);
            port = authority.substr(pc + 1);
        }
        for (char c : host) {
            if (NeedsEscape(c) || c == '@') NotAbsolute(parsed.OriginalString, "bad host");
        }
        for (char c : parsed.UserInfo) {
            if (NeedsEscape(c)) NotAbsolute(parsed.OriginalString, "bad user info");
        }
        if (host.empty() && NeedsHost(parsed.Scheme)) NotAbsolute(parsed.OriginalString, "no host");
        parsed.Host = LowerAscii(host);
        parsed.Port = DefaultPort(parsed.Scheme);
        if (!port.empty()) {
            if (port.size() > 5) NotAbsolute(parsed.OriginalString, "bad port");
            std::int32_t value = 0;
            for (char c : port) {
                if (c < '0' || c > '9') NotAbsolute(parsed.OriginalString, "bad port");
                value = value * 10 + (c - '0');
            }
            if (value > 65535) NotAbsolute(parsed.OriginalString, "bad port");
            parsed.IsDefaultPort = value == parsed.Port;
            parsed.Port = value;
        }
    } else if (NeedsHost(parsed.Scheme)) {
        NotAbsolute(parsed.OriginalString, "no host");
    }

    const std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        parsed.Fragment = Escape(rest.substr(hash));
        rest = rest.substr(0, hash);
    }
    const std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        parsed.Query = Escape(rest.substr(question));
        rest = rest.substr(0, question);
    }
    parsed.AbsolutePath = Escape(rest);
    if (hasAuthority && parsed.AbsolutePath.empty()) parsed.AbsolutePath.push_back('/');
    parsed.PathAndQuery = parsed.AbsolutePath + parsed.Query;
    return parsed;
}

std::string URLBase64Encode(std::string_view plainTextBytes) {
    std::string out = Base64Encode(plainTextBytes);
    for (char& c : out) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    while (!out.empty() && out.back() == '=') out.pop_back();
    return out;
}

std::string URLBase64Decode(std::string_view secureUrlBase64) {
    std::string standard(secureUrlBase64);
    for (char& c : standard) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
    }
    switch (standard.size() % 4) {
        case 1:
            throw std::invalid_argument(
                fmt::format("URLBase64Decode: length {} is not valid Base64", secureUrlBase64.size()));
        case 2: standard += "=="; break;
        case 3: standard += '='; break;
        default: break;
    }
    return Base64Decode(standard);
}

}  // namespace ardel::Common

namespace ardel::Crypto {

namespace {

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

MdCtx NewMd5() {
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5: digest setup failed");
    }
    return ctx;
}

void Update(EVP_MD_CTX* ctx, const void* data, std::size_t size) {
    if (EVP_DigestUpdate(ctx, data, size) != 1) throw std::runtime_error("MD5: digest update failed");
}

std::string FinishHex(EVP_MD_CTX* ctx) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx, digest.data(), &size) != 1) throw std::runtime_error("MD5: digest failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

}  // namespace

std::string MD5ByStrLen(std::string_view inputBytes, std::int32_t count) {
    if (count < 0 || static_cast<std::size_t>(count) > inputBytes.size()) {
        throw std::invalid_argument(
            fmt::format("MD5ByStrLen: count {} is outside 0..{}", count, inputBytes.size()));
    }
    MdCtx ctx = NewMd5();
    Update(ctx.get(), inputBytes.data(), static_cast<std::size_t>(count));
    return FinishHex(ctx.get());
}

std::string MD5File(const std::filesystem::path& filePath) {
    std::error_code ec;
    if (std::filesystem::is_directory(filePath, ec)) {
        throw std::runtime_error(fmt::format("MD5File: cannot open \"{}\": it is a folder", filePath.string()));
    }
    std::ifstream in(filePath, std::ios::binary);
    if (!in) {
        throw std::runtime_error(fmt::format("MD5File: cannot open \"{}\": {}", filePath.string(),
                                             std::generic_category().message(errno)));
    }
    MdCtx ctx = NewMd5();
    std::array<char, 64 * 1024> chunk;
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const std::streamsize got = in.gcount();
        if (got > 0) Update(ctx.get(), chunk.data(), static_cast<std::size_t>(got));
    }
    if (in.bad()) {
        throw std::runtime_error(fmt::format("MD5File: cannot read \"{}\"", filePath.string()));
    }
    return FinishHex(ctx.get());
}

}  // namespace ardel::Crypto
