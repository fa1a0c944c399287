#pragma once
// Text and encoding helpers offered to scripts under Common, and the MD5
// digests under Crypto. Byte buffers are std::strings (binary safe, like Lua
// strings); texts are UTF-8 std::strings; an absent value (nil) is
// std::nullopt. Failures throw std::invalid_argument (bad input) or
// std::runtime_error (files).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ardel::Common {

// The UTF-8 bytes of str, without a byte-order mark. Ill-formed sequences in
// str become U+FFFD, so the result is always well-formed UTF-8.
std::string GetBytesUTF8(std::string_view str);

// UTF-8 bytes to text, dropping a leading byte-order mark when something
// follows it; ill-formed sequences become U+FFFD. Absent in, absent out.
std::optional<std::string> RemoveBOMRetString(std::optional<std::string_view> buffer);

// The bytes after a leading byte-order mark; buffers of 3 bytes or fewer, and
// buffers without the mark, come back unchanged. Absent in, absent out.
std::optional<std::string> RemoveBOMRetByte(std::optional<std::string_view> buffer);

// An absolute URL taken apart. Scheme and host are lower-cased; spaces,
// control characters and non-ASCII bytes in the path, query and fragment are
// percent-encoded.
struct ParsedUrl {
    std::string OriginalString;
    std::string Scheme;        // "https"
    std::string UserInfo;      // "user:pass" or ""
    std::string Host;          // "example.com", "[::1]" or ""
    std::int32_t Port = -1;    // the given port, else the scheme's default, else -1
    bool IsDefaultPort = true; // no port given, or the given one is the default
    std::string AbsolutePath;  // "/a/b"; "/" when a URL with a host has no path
    std::string Query;         // "?x=1" or ""
    std::string Fragment;      // "#top" or ""
    std::string PathAndQuery;  // AbsolutePath + Query
};

// Throws std::invalid_argument when url is not an absolute URL.
ParsedUrl GetPathAndQueryFromURL(std::string_view url);

// Base64 with "-" and "_" for "+" and "/", without padding.
std::string URLBase64Encode(std::string_view plainTextBytes);
// Standard Base64 with "=" padding, and the value of one standard digit (-1 for none).
std::string Base64Encode(std::string_view bytes);
int Base64Value(char c);
// The reverse; padding may be present or not. Throws std::invalid_argument
// for a length that is 1 modulo 4 or a character outside the alphabet.
std::string URLBase64Decode(std::string_view secureUrlBase64);

}  // namespace ardel::Common

namespace ardel::Crypto {

// The MD5 of the first count bytes as 32 lower-case hex digits. Throws
// std::invalid_argument when count is negative or larger than the buffer.
std::string MD5ByStrLen(std::string_view inputBytes, std::int32_t count);

// The MD5 of a file's whole content, in the same form. Throws
// std::runtime_error when the file cannot be opened or read.
std::string MD5File(const std::filesystem::path& filePath);

}  // namespace ardel::Crypto
