#include "core/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ardel::text {

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
}

std::string DecodeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Copy runs of ASCII in one go; most payloads are mostly ASCII.
        std::size_t run = i;
        while (n - run >= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + run, 8);
            if ((word & 0x8080808080808080ull) != 0) {
                break;
            }
            run += 8;
        }
        while (run < n && static_cast<std::uint8_t>(bytes[run]) < 0x80) {
            ++run;
        }
        if (run > i) {
            out.append(bytes.substr(i, run - i));
            i = run;
            if (i == n) {
                break;
            }
        }
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        int need = 0;
        std::uint8_t lower = 0x80;
        std::uint8_t upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            if (lead == 0xE0) lower = 0xA0;  // no overlong forms
            if (lead == 0xED) upper = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            if (lead == 0xF0) lower = 0x90;  // no overlong forms
            if (lead == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
        } else {
            out.append(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int got = 0;
        while (got < need && j < n) {
            const auto c = static_cast<std::uint8_t>(bytes[j]);
            if (c < lower || c > upper) {
                break;
            }
            lower = 0x80;
            upper = 0xBF;
            ++j;
            ++got;
        }
        if (got == need) {
            out.append(bytes.substr(i, j - i));
        } else {
            out.append(kReplacement);
        }
        i = j;
    }
    return out;
}

std::string DecodeAscii(std::string_view bytes) {
    std::string out(bytes);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return static_cast<std::uint8_t>(c) > 0x7F; }, '?');
    return out;
}

}  // namespace ardel::text
