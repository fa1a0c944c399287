#include "engine/ui/text_editing.h"

#include <string_view>


namespace ardel::engine::textedit {

namespace {

constexpr char32_t kZwj = 0x200D;

bool IsRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

bool InRanges(char32_t c, std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
    for (const auto& [lo, hi] : ranges) {
        if (c >= lo && c <= hi) return true;
    }
    return false;
}

bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Lower and upper case of Latin letters (ASCII and Latin-1), which is what a
// name's capital needs; other scripts keep the letter as typed.
bool IsLower(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7); }
char32_t ToUpper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    return c;
}

}  // namespace

bool IsExtender(char32_t c) {
    return InRanges(c, {{0x0300, 0x036F},     // combining diacritical marks
                        {0x0483, 0x0489},     // Cyrillic
                        {0x0591, 0x05BD},     // Hebrew points
                        {0x064B, 0x065F},     // Arabic marks
                        {0x0900, 0x0903},     // Devanagari signs
                        {0x093A, 0x094F},     // Devanagari vowel signs
                        {0x0E31, 0x0E31},     // Thai
                        {0x0E34, 0x0E3A},
                        {0x0E47, 0x0E4E},
                        {0x1AB0, 0x1AFF},     // extended marks
                        {0x1DC0, 0x1DFF},     // supplement
                        {0x200C, 0x200D},     // joiners
                        {0x20D0, 0x20FF},     // marks for symbols
                        {0x3099, 0x309A},     // kana voicing marks
                        {0xFE00, 0xFE0F},     // variation selectors
                        {0xFE20, 0xFE2F},     // half marks
                        {0x1F3FB, 0x1F3FF},   // skin tones
                        {0xE0020, 0xE007F},   // emoji tag sequences
                        {0xE0100, 0xE01EF}});  // variation selectors supplement
}

std::size_t NextCharacter(const std::u32string& t, std::size_t i) {
    const std::size_t n = t.size();
    if (i >= n) return n;
    // A flag: two regional indicators, paired from the run's start.
    if (IsRegionalIndicator(t[i]) && i + 1 < n && IsRegionalIndicator(t[i + 1])) {
        std::size_t before = 0;
        while (before < i && IsRegionalIndicator(t[i - 1 - before])) ++before;
        if (before % 2 == 0) return i + 2;
    }
    std::size_t j = i + 1;
    while (j < n) {
        if (t[j] == kZwj && j + 1 < n) {
            j += 2;  // the joiner and what it joins
        } else if (IsExtender(t[j])) {
            ++j;
        } else {
            break;
        }
    }
    return j;
}

std::size_t PreviousCharacter(const std::u32string& t, std::size_t i) {
    if (i == 0 || t.empty()) return 0;
    if (i > t.size()) i = t.size();
    // Walk forward from the nearest safe start: the stops NextCharacter gives.
    std::size_t start = i - 1;
    while (start > 0 && (IsExtender(t[start]) || t[start - 1] == kZwj || IsRegionalIndicator(t[start]))) --start;
    std::size_t at = start, prev = start;
    while (at < i) {
        prev = at;
        at = NextCharacter(t, at);
    }
    return prev;
}

std::size_t NextWord(const std::u32string& t, std::size_t i) {
    const std::size_t n = t.size();
    const auto word = [&](std::size_t k) { return IsLetter(t[k]) || IsDigit(t[k]) || t[k] == '_'; };
    while (i < n && !word(i)) ++i;
    while (i < n && (word(i) || IsExtender(t[i]))) ++i;
    return i;
}

std::size_t PreviousWord(const std::u32string& t, std::size_t i) {
    if (i > t.size()) i = t.size();
    const auto word = [&](std::size_t k) { return IsLetter(t[k]) || IsDigit(t[k]) || t[k] == '_' || IsExtender(t[k]); };
    while (i > 0 && !word(i - 1)) --i;
    while (i > 0 && word(i - 1)) --i;
    return i;
}

std::pair<std::size_t, std::size_t> WordAt(const std::u32string& t, std::size_t i) {
    const std::size_t n = t.size();
    if (i > n) i = n;
    if (n == 0) return {0, 0};
    const auto word = [&](std::size_t k) { return IsLetter(t[k]) || IsDigit(t[k]) || t[k] == '_'; };
    // The character the click is on: the one after the stop, else the one before it.
    std::size_t at = i < n ? i : n - 1;
    if (!word(at) && at > 0 && i > 0 && word(i - 1)) at = i - 1;
    while (at > 0 && IsExtender(t[at])) --at;  // a mark belongs to its base
    const bool inWord = word(at);
    const auto same = [&](std::size_t k) { return IsExtender(t[k]) || word(k) == inWord; };
    std::size_t from = at, to = at + 1;
    while (from > 0 && same(from - 1)) --from;
    while (to < n && same(to)) ++to;
    return {from, to};
}

bool IsLetter(char32_t c) {
    if (c < 0x80) return IsAsciiLetter(c);
    if (IsExtender(c)) return false;
    // Not letters: Latin-1 signs, general and CJK punctuation, symbols,
    // box drawing, fullwidth signs, private use, and the emoji planes.
    if (c <= 0xBF || c == 0xD7 || c == 0xF7) return false;
    return !InRanges(c, {{0x2000, 0x2BFF},
                         {0x2E00, 0x2E7F},
                         {0x3000, 0x303F},
                         {0xE000, 0xF8FF},
                         {0xFE10, 0xFE1F},
                         {0xFE30, 0xFE6F},
                         {0xFF00, 0xFF20},
                         {0xFF3B, 0xFF40},
                         {0xFF5B, 0xFF65},
                         {0xFFF0, 0xFFFF},
                         {0x1F000, 0x1FBFF}});
}

char32_t Validate(ContentType type, const std::u32string& text, std::size_t pos, char32_t c) {
    const char32_t prev = pos > 0 && pos <= text.size() ? text[pos - 1] : U' ';
    const char32_t next = pos < text.size() ? text[pos] : U'\0';
    switch (type) {
        case ContentType::Standard:
        case ContentType::Autocorrected:
        case ContentType::Password:
            return c;
        case ContentType::Pin:
            return IsDigit(c) ? c : 0;
        case ContentType::IntegerNumber:
        case ContentType::DecimalNumber: {
            const bool hasMinus = !text.empty() && text[0] == '-';
            // Nothing goes in front of a minus sign.
            if (pos == 0 && hasMinus) return 0;
            if (IsDigit(c)) return c;
            if (c == '-' && pos == 0 && !hasMinus) return c;
            if (c == '.' && type == ContentType::DecimalNumber && text.find(U'.') == std::u32string::npos) return c;
            return 0;
        }
        case ContentType::Alphanumeric:
            return IsAsciiLetter(c) || IsDigit(c) ? c : 0;
        case ContentType::Name:
            if (IsLetter(c) || IsExtender(c)) return (pos == 0 || prev == U' ') && IsLower(c) ? ToUpper(c) : c;
            if (c == U' ') return pos > 0 && prev != U' ' && prev != U'\'' && prev != U'-' && next != U' ' ? c : 0;
            if (c == U'\'' || c == U'-') return pos > 0 && IsLetter(prev) && next != U'\'' && next != U'-' ? c : 0;
            return 0;
        case ContentType::EmailAddress: {
            if (IsAsciiLetter(c) || IsDigit(c)) return c;
            if (c == U'@') return text.find(U'@') == std::u32string::npos ? c : 0;
            if (c == U'.') return prev != U'.' && next != U'.' ? c : 0;
            static constexpr std::u32string_view kSpecial = U"!#$%&'*+-/=?^_`{|}~";
            return kSpecial.find(c) != std::u32string_view::npos ? c : 0;
        }
    }
    return 0;
}

}  // namespace ardel::engine::textedit
