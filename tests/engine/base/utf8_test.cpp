// The UTF-8 unit (engine/base/utf8.h): one table of well-formed and
// ill-formed input, read by every operation, so decoding, validation,
// counting, repair and encoding agree on where bad text splits.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/utf8.h"

namespace ardel::utf8 {
namespace {

// decoded does more than state the expected text: its length is also the expected code point count
// and the expected number of DecodeAt steps. A wrong number of replacement characters in a row
// therefore fails several checks at once.
struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u32string decoded;  // one U+FFFD per maximal ill-formed subpart
    bool valid;
};

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, DecodesValidatesCountsAndRepairsAlike) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(Decode(c.bytes), c.decoded);
    std::vector<char32_t> cps;
    Decode(c.bytes, cps);
    EXPECT_EQ(std::u32string(cps.begin(), cps.end()), c.decoded);
    EXPECT_EQ(IsValid(c.bytes), c.valid);
    // Replacements count too: the bytes 61 C3 give 'a' and one U+FFFD, so the count is 2.
    EXPECT_EQ(CountCodePoints(c.bytes), c.decoded.size());
    // Repair keeps well-formed text byte for byte and gives the decoded text otherwise.
    const std::string repaired = Repair(c.bytes);
    EXPECT_TRUE(IsValid(repaired));
    // Repair has to equal decoding and encoding again, so the input 80 78 becomes EF BF BD 78.
    EXPECT_EQ(repaired, Encode(c.decoded));
    if (c.valid) {
        EXPECT_EQ(repaired, c.bytes);
    }
    // Stepping covers every byte exactly once.
    std::size_t at = 0, steps = 0;
    while (at < c.bytes.size()) {
        const Step st = DecodeAt(c.bytes, at);
        // This must be a fatal assertion, because a step of length 0 would leave the offset
        // unchanged and the loop would not end.
        ASSERT_GE(st.length, 1u);
        at += st.length;
        ++steps;
    }
    // Equality also catches a last step that claims more bytes than a truncated input has left.
    EXPECT_EQ(at, c.bytes.size());
    EXPECT_EQ(steps, c.decoded.size());
}

// The ill-formed rows differ in where a bad sequence ends. E2 82 is a correct beginning of a
// character, so both bytes share one U+FFFD, while 80 may not follow E0, so E0 80 AF gives three.
// The literal before "A" is split because a hex escape would otherwise take the A as another
// digit.
INSTANTIATE_TEST_SUITE_P(
    Base, Utf8Test,
    ::testing::Values(Utf8Case{"Empty", "", U"", true}, Utf8Case{"Ascii", "plain text, longer than eight", U"plain text, longer than eight", true},
                      Utf8Case{"TwoBytes", "\xC3\xA9", U"\u00E9", true},
                      Utf8Case{"ThreeBytes", "\xE2\x82\xAC", U"\u20AC", true},
                      Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", U"\U0001F600", true},
                      Utf8Case{"Cjk", "\xE4\xBD\xA0\xE5\xA5\xBD", U"\u4F60\u597D", true},
                      Utf8Case{"Truncated", "a\xC3", U"a\uFFFD", false},
                      Utf8Case{"TruncatedThenAscii", "\xE2\x82" "A", U"\uFFFDA", false},
                      Utf8Case{"TruncatedFourThenEmoji", "\xF0\x9F\x98\xF0\x9F\x98\x80", U"\uFFFD\U0001F600", false},
                      Utf8Case{"StrayContinuation", "\x80x", U"\uFFFDx", false},
                      Utf8Case{"Overlong", "\xC0\xAF", U"\uFFFD\uFFFD", false},
                      Utf8Case{"OverlongThree", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD", false},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false},
                      Utf8Case{"AboveMax", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},
                      Utf8Case{"LastScalar", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", true},
                      Utf8Case{"InvalidLead", "\xFF", U"\uFFFD", false},
                      Utf8Case{"AsciiRunThenBad", "abcdefgh\xFEij", U"abcdefgh\uFFFDij", false}),
    [](const auto& c) { return std::string(c.param.name); });

// The values sit on both sides of the length limits: 7FF is the last to fit in two bytes, 800 the
// first to need three, and 10000 the first to need four. D800 is a surrogate and 110000 is one
// past the largest code point, so both are written as U+FFFD.
TEST(Utf8EncodeTest, WritesEachLengthAndReplacesWhatIsNoScalarValue) {
    const struct {
        char32_t cp;
        std::string bytes;
    } cases[] = {{U'A', "A"},
                 {0x7FF, "\xDF\xBF"},
                 {0x800, "\xE0\xA0\x80"},
                 {0xFFFF, "\xEF\xBF\xBF"},
                 {0x10000, "\xF0\x90\x80\x80"},
                 {0xD800, "\xEF\xBF\xBD"},
                 {0x110000, "\xEF\xBF\xBD"}};
    for (const auto& c : cases) {
        std::string out;
        Append(out, c.cp);
        EXPECT_EQ(out, c.bytes) << std::hex << static_cast<unsigned>(c.cp);
    }
}

TEST(Utf8OffsetTest, FindsCodePointStartsAndStopsAtTheEnd) {
    // The characters take 1, 2, 3 and 4 bytes, so they start at 0, 1, 3 and 6 and the string ends
    // at 10. Index 4 equals the number of characters and gives the end, as does the far larger 99.
    const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
    EXPECT_EQ(OffsetOfCodePoint(s, 0), 0u);
    EXPECT_EQ(OffsetOfCodePoint(s, 1), 1u);
    EXPECT_EQ(OffsetOfCodePoint(s, 2), 3u);
    EXPECT_EQ(OffsetOfCodePoint(s, 3), 6u);
    EXPECT_EQ(OffsetOfCodePoint(s, 4), s.size());
    EXPECT_EQ(OffsetOfCodePoint(s, 99), s.size());
}

}  // namespace
}  // namespace ardel::utf8
