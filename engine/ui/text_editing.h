#pragma once
// What a text field needs to edit text as code points: UTF-8 out, where one
// user-visible character ends (a base with its combining marks, variation
// selectors, skin tones and joiner-linked emoji; a flag's two regional
// indicators), word steps, and the content types' rules for a typed
// character.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace ardel::engine::textedit {

// A code point that belongs to the character before it.
bool IsExtender(char32_t c);
// The caret stop after / before the character at `i` (never inside one).
std::size_t NextCharacter(const std::u32string& text, std::size_t i);
std::size_t PreviousCharacter(const std::u32string& text, std::size_t i);
// Word steps: past the next word's end / back to the previous word's start.
std::size_t NextWord(const std::u32string& text, std::size_t i);
std::size_t PreviousWord(const std::u32string& text, std::size_t i);
// The word a double-click at caret stop `i` selects, as [first, second): the
// run of word characters (letters, digits, '_') touching `i`, preferring the
// one after it; between words, the run of other characters there.
std::pair<std::size_t, std::size_t> WordAt(const std::u32string& text, std::size_t i);

// Letters of any script (Latin, Greek, Cyrillic, CJK, ...), not digits,
// punctuation, symbols or emoji.
bool IsLetter(char32_t c);

// The field content types; the numbers are the scene and script values.
enum class ContentType {
    Standard = 0,
    Autocorrected = 1,  // typed as Standard: there is no autocorrection here
    IntegerNumber = 2,
    DecimalNumber = 3,
    Alphanumeric = 4,
    Name = 5,
    EmailAddress = 6,
    Password = 7,
    Pin = 8,
};
inline constexpr int kContentTypeCount = 9;

// The character that typing `c` at `pos` of `text` inserts (Name capitalises
// a word's first letter), or 0 when the content type refuses it.
char32_t Validate(ContentType type, const std::u32string& text, std::size_t pos, char32_t c);
// Whether the type shows its text as asterisks.
inline bool IsMasked(ContentType type) { return type == ContentType::Password || type == ContentType::Pin; }

}  // namespace ardel::engine::textedit
