#pragma once
// Byte-to-text decoding for the framework's text helpers (over the UTF-8 unit
// in engine/base/utf8.h). Texts are
// UTF-8 std::strings; decoding never fails, it repairs.
#include <string>
#include <string_view>

namespace ardel::text {

// The bytes as UTF-8 text: every ill-formed sequence becomes U+FFFD, one per
// maximal ill-formed subpart (the usual replacement practice), so the result
// is always well-formed UTF-8.
std::string DecodeUtf8(std::string_view bytes);

// The bytes as ASCII text: every byte above 0x7F becomes "?".
std::string DecodeAscii(std::string_view bytes);

}  // namespace ardel::text
