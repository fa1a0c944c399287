#pragma once
// The one UTF-8 unit: decode, validate, encode. Ill-formed input never
// throws; each maximal ill-formed subpart (the usual replacement practice)
// reads as one U+FFFD, so every caller splits bad text the same way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ardel::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// One code point read at a byte offset.
struct Step {
    char32_t cp;          // the code point, or kReplacement when !valid
    std::uint32_t length; // bytes consumed, at least 1 (0 only at the end)
    bool valid;
};

// Reads the code point starting at `i` (i < s.size()). An ill-formed
// sequence consumes its valid prefix, never a byte that could start the
// next character.
Step DecodeAt(std::string_view s, std::size_t i);

// True when every byte belongs to a well-formed sequence.
bool IsValid(std::string_view s);

// Number of code points (each ill-formed subpart counts as one).
std::size_t CountCodePoints(std::string_view s);

// Byte offset of the code point with index `n` (s.size() when past the end).
std::size_t OffsetOfCodePoint(std::string_view s, std::size_t n);

void Decode(std::string_view s, std::vector<char32_t>& out);
std::u32string Decode(std::string_view s);

// Appends one code point; surrogates and values past U+10FFFF become U+FFFD.
void Append(std::string& out, char32_t cp);
std::string Encode(std::u32string_view cps);

// A well-formed copy: ill-formed subparts replaced, the rest kept byte for byte.
std::string Repair(std::string_view s);

}  // namespace ardel::utf8
