#include "core/utf8.h"

#include <algorithm>
#include <cstdint>

#include "engine/base/utf8.h"

namespace ardel::text {

std::string DecodeUtf8(std::string_view bytes) { return utf8::Repair(bytes); }

std::string DecodeAscii(std::string_view bytes) {
    std::string out(bytes);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return static_cast<std::uint8_t>(c) > 0x7F; }, '?');
    return out;
}

}  // namespace ardel::text
