/*
 * Decodes, checks, counts, repairs and encodes UTF-8 text. DecodeAt alone decides where a sequence
 * ends and whether it is well formed, and the loops advance by the length it returns, so they
 * agree on the boundaries in bad text too. That length is at least 1 before the end of the text,
 * which is what makes the loops finish. In the other direction, Encode builds its result through
 * Append.
 */
#include "engine/base/utf8.h"

#include <cstring>

namespace ardel::utf8 {

Step DecodeAt(std::string_view s, std::size_t i) {
    const std::size_t n = s.size();
    // The length is 0 here, so a loop that steps by it must test for the end itself.
    if (i >= n) return {kReplacement, 0, false};
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const unsigned b0 = p[i];
    if (b0 < 0x80) return {b0, 1, true};
    int more;
    // The allowed range for the second byte. Some lead bytes narrow it below; later bytes use the
    // full 0x80 to 0xBF.
    unsigned lo = 0x80, hi = 0xBF;
    char32_t cp;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        more = 1, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        more = 2, cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        more = 3, cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        // A stray continuation byte, or a lead byte that no sequence may start with, is consumed
        // alone.
        return {kReplacement, 1, false};
    }
    std::size_t j = i + 1;
    for (int k = 0; k < more; ++k, ++j) {
        if (j >= n) return {kReplacement, static_cast<std::uint32_t>(j - i), false};
        const unsigned b = p[j];
        // The offending byte is not counted in the length, so it is read afresh on the next step.
        // E2 82 41 gives one replacement of length 2, then 'A'.
        if (b < (k == 0 ? lo : 0x80u) || b > (k == 0 ? hi : 0xBFu)) {
            return {kReplacement, static_cast<std::uint32_t>(j - i), false};
        }
        // Each continuation byte adds six bits. E2 82 AC goes from 0x2 to 0x82 to 0x20AC, with
        // length 3.
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, static_cast<std::uint32_t>(j - i), true};
}

namespace {

// Length of the ASCII run starting at i, eight bytes at a time: most texts
// are mostly ASCII.
std::size_t AsciiRun(std::string_view s, std::size_t i) {
    std::size_t run = i;
    while (s.size() - run >= 8) {
        // memcpy allows a read at an unaligned address. The mask tests the top bit of all eight
        // bytes, so byte order doesn't matter, and the byte loop below finds the exact end of the
        // run.
        std::uint64_t word;
        std::memcpy(&word, s.data() + run, 8);
        if ((word & 0x8080808080808080ull) != 0) break;
        run += 8;
    }
    while (run < s.size() && static_cast<unsigned char>(s[run]) < 0x80) ++run;
    return run - i;
}

}  // namespace

bool IsValid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        i += AsciiRun(s, i);
        // Needed for text that ends in ASCII: at the end DecodeAt reports an invalid step, which
        // would make this return false.
        if (i == s.size()) break;
        const Step st = DecodeAt(s, i);
        if (!st.valid) return false;
        i += st.length;
    }
    return true;
}

std::size_t CountCodePoints(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) i += DecodeAt(s, i).length;
    return count;
}

std::size_t OffsetOfCodePoint(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (; i < s.size() && n > 0; --n) i += DecodeAt(s, i).length;
    return i;
}

void Decode(std::string_view s, std::vector<char32_t>& out) {
    out.clear();
    // The byte count is an upper bound, since each code point uses at least one byte.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const Step st = DecodeAt(s, i);
        out.push_back(st.cp);
        i += st.length;
    }
}

std::u32string Decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const Step st = DecodeAt(s, i);
        out.push_back(st.cp);
        i += st.length;
    }
    return out;
}

void Append(std::string& out, char32_t c) {
    // Replaced before the length is chosen, so the substitute takes the three-byte branch as EF BF
    // BD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The lead byte holds the high bits and the next one the low six: 0xE9 becomes C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Encode(std::u32string_view cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t c : cps) Append(out, c);
    return out;
}

std::string Repair(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        // A run of zero means a non-ASCII byte is at i, and DecodeAt handles it.
        if (const std::size_t run = AsciiRun(s, i)) {
            out.append(s.substr(i, run));
            i += run;
            continue;
        }
        const Step st = DecodeAt(s, i);
        // The result can outgrow the input, as a single bad byte becomes three.
        if (st.valid) out.append(s.substr(i, st.length));
        else Append(out, kReplacement);
        i += st.length;
    }
    return out;
}

}  // namespace ardel::utf8
