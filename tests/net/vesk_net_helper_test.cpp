// VeskNetHelper's frames: the big-endian header (sequence id, op) before the
// payload, replies unpacked into flag, op, error code and text (UTF-8 on
// success, ASCII on failure), the one log line per unpack, the little-endian
// word helpers, and failures that raise and log nothing.
#include "net/vesk_net_helper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/log.h"

namespace ardel {
namespace {

// Takes ints because values such as 0xFF in a list of char would be a narrowing error where char
// is signed. Zero bytes are kept, since the string is built by push_back and not from a literal.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Captures engine log lines for the length of a test.
class LogCapture {
public:
    // The sink holds a raw `this`, so the destructor has to remove it before `lines` goes away. It
    // sets an empty sink and does not restore an earlier one, so captures must not be nested.
    LogCapture() {
        engine::Log::SetSink([this](const engine::LogEntry& e) { lines.push_back(e); });
    }
    ~LogCapture() { engine::Log::SetSink({}); }
    std::vector<engine::LogEntry> lines;
};

// `frame` is the complete expected result: four bytes of sequence id, two of op, then `msg`
// unchanged. The id is decimal text, as PackMessage takes it.
struct PackCase {
    const char* name;
    std::string seqId;
    std::int32_t op;
    std::string msg;
    std::string frame;
};

TEST(VeskNetHelperPack, WritesBigEndianHeaderThenPayload) {
    // The values are picked so that each byte has a known place: 16909060 is 0x01020304, 305419896
    // is 0x12345678 and 258 is 0x0102. The ops -32768 and 32767 are the ends of the signed 16-bit
    // range, written as 80 00 and 7F FF.
    const std::vector<PackCase> cases = {
        {"zeros", "0", 0, "", Bytes({0, 0, 0, 0, 0, 0})},
        {"all ones", "4294967295", -1, "", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"one byte payload", "1", 0x1234, Bytes({0xAA}), Bytes({0, 0, 0, 1, 0x12, 0x34, 0xAA})},
        {"byte order of every field", "16909060", -32768, "xyz",
         Bytes({0x01, 0x02, 0x03, 0x04, 0x80, 0x00, 'x', 'y', 'z'})},
        {"largest op", "305419896", 32767, Bytes({0, 0xFF}), Bytes({0x12, 0x34, 0x56, 0x78, 0x7F, 0xFF, 0, 0xFF})},
        {"plus sign and white space", " \t+42\r\n", 258, "", Bytes({0, 0, 0, 42, 0x01, 0x02})},
        {"leading zeros", "0000000000007", 1, "", Bytes({0, 0, 0, 7, 0, 1})},
        {"payload with zero bytes", "2", 3, Bytes({0, 0, 1, 0}), Bytes({0, 0, 0, 2, 0, 3, 0, 0, 1, 0})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VeskNetHelper::PackMessage(c.seqId, c.op, c.msg), c.frame) << c.name;
    }
}

TEST(VeskNetHelperPack, CopiesLargePayloadUnchanged) {
    // 70000 is above 65535, so a payload size squeezed into 16 bits anywhere would show here.
    std::string payload(70000, '\0');
    // As 7 is odd, the pattern runs through all 256 byte values before it repeats, and a copy
    // shifted by a few bytes does not match.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    const std::string frame = VeskNetHelper::PackMessage("9", 5, payload);
    ASSERT_EQ(frame.size(), payload.size() + 6);
    EXPECT_EQ(frame.substr(0, 6), Bytes({0, 0, 0, 9, 0, 5}));
    EXPECT_EQ(frame.substr(6), payload);
}

// `errMsg` is the payload decoded to text, while `proto` is the same payload byte for byte. They
// differ when the bytes are not valid in the encoding that the error code selects.
struct UnpackCase {
    const char* name;
    std::string data;
    std::int32_t flag, op, errCode;
    std::string errMsg;
    std::string proto;
};

TEST(VeskNetHelperUnpack, DecodesHeaderAndPayload) {
    const std::string accented = "caf\xC3\xA9 \xC3\xBC";  // "café ü"
    const std::vector<UnpackCase> cases = {
        {"header only", Bytes({0x7F, 0xFF, 0xFF, 0xFF, 0xFE}), 127, -1, -2, "", ""},
        {"flag is unsigned", Bytes({0xFF, 0x80, 0x00, 0x7F, 0xFF}), 255, -32768, 32767, "", ""},
        {"byte order", Bytes({1, 0x12, 0x34, 0x00, 0x00, 'o', 'k'}), 1, 0x1234, 0, "ok", "ok"},
        {"UTF-8 text on success", Bytes({0, 0, 9, 0, 0}) + accented, 0, 9, 0, accented, accented},
        {"ASCII text on failure", Bytes({0, 0, 9, 0, 3}) + accented, 0, 9, 3, "caf?? ??", accented},
        {"malformed UTF-8 repaired", Bytes({0, 0, 1, 0, 0, 'a', 0xFF, 'b', 0xE2, 0x82}), 0, 1, 0,
         "a\xEF\xBF\xBD" "b\xEF\xBF\xBD", Bytes({'a', 0xFF, 'b', 0xE2, 0x82})},
        {"zero bytes kept", Bytes({0, 0, 1, 0, 0, 0, 'x', 0}), 0, 1, 0, Bytes({0, 'x', 0}), Bytes({0, 'x', 0})},
        // Long payloads are checked for ASCII many bytes at a time: a high byte
        // deep inside, or only in the last partial step, must still be seen.
        {"long ASCII", Bytes({0, 0, 1, 0, 0}) + std::string(100, 'a'), 0, 1, 0, std::string(100, 'a'), std::string(100, 'a')},
        {"long, high byte in a wide step", Bytes({0, 0, 1, 0, 3}) + std::string(40, 'a') + "\xC3\xA9" + std::string(40, 'b'), 0, 1, 3,
         std::string(40, 'a') + "??" + std::string(40, 'b'), std::string(40, 'a') + "\xC3\xA9" + std::string(40, 'b')},
        {"long, high byte in the tail", Bytes({0, 0, 1, 0, 0}) + std::string(64, 'a') + "\xFF", 0, 1, 0,
         std::string(64, 'a') + "\xEF\xBF\xBD", std::string(64, 'a') + "\xFF"},
    };
    LogCapture log;
    for (const auto& c : cases) {
        const VeskNet_S_Base r = VeskNetHelper::UnpackMessage(c.data);
        EXPECT_EQ(r.flag, c.flag) << c.name;
        EXPECT_EQ(r.op, c.op) << c.name;
        EXPECT_EQ(r.errCode, c.errCode) << c.name;
        EXPECT_EQ(r.errMsg(), c.errMsg) << c.name;
        EXPECT_EQ(r.proto, c.proto) << c.name;
    }
}

TEST(VeskNetHelperUnpack, WritesOneInformationLine) {
    LogCapture log;
    // 7F is flag 127, FF FF is op -1 and FF FE is error code -2, with no payload. The second reply
    // has error code 7, so its last byte 0x80 is read as ASCII and logged as a question mark.
    VeskNetHelper::UnpackMessage(Bytes({0x7F, 0xFF, 0xFF, 0xFF, 0xFE}));
    VeskNetHelper::UnpackMessage(Bytes({200, 0, 42, 0, 7, 'b', 'a', 'd', 0x80}));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].type, engine::LogType::Log);
    // The number after "prpto" is the payload's size in bytes. With an empty text the space before
    // that word follows "errMsg:" directly.
    EXPECT_EQ(log.lines[0].condition, "UnpackMessage flag:127 op:-1 errCode:-2 errMsg: prpto0");
    EXPECT_EQ(log.lines[1].condition, "UnpackMessage flag:200 op:42 errCode:7 errMsg:bad? prpto4");
}

TEST(VeskNetHelperUnpack, InformationLineCarriesLongTextsWholeAndDecoded) {
    // Lengths around the 16-, 32- and 64-byte steps of the ASCII check, a byte
    // above 0x7F in its first step, a middle one and the last, then shorter
    // lines than before (the line's buffer is reused).
    struct Case {
        std::size_t size;
        std::size_t high;  // where 0x80 goes, or npos
    };
    // Longer lines come before shorter ones, so remains of a 200-byte text would show in the lines
    // of 20, 10, 5 and 0 bytes. For size 200 the high byte sits in the first 16 bytes, beyond the
    // first 64, and at the very end.
    for (const Case c : {Case{63, std::string::npos}, Case{64, std::string::npos}, Case{200, std::string::npos},
                         Case{200, 3}, Case{200, 70}, Case{200, 199}, Case{20, std::string::npos}, Case{20, 17},
                         Case{10, std::string::npos},
                         Case{5, 2}, Case{0, std::string::npos}}) {
        // A new capture for each case, so that exactly one line is expected each time.
        LogCapture log;
        std::string payload(c.size, 'x');
        // The letters repeat every 26 bytes. None of the steps 16, 32 and 64 is a multiple of
        // that, so a block skipped or copied twice changes the text.
        for (std::size_t i = 0; i < c.size; ++i) payload[i] = static_cast<char>('a' + i % 26);
        std::string text = payload;
        if (c.high != std::string::npos) {
            payload[c.high] = static_cast<char>(0x80);
            text[c.high] = '?';  // errCode 7: read as ASCII
        }
        // The header contains zero bytes, hence the explicit length 5: flag 1, op 2, error code 7.
        VeskNetHelper::UnpackMessage(std::string("\x01\x00\x02\x00\x07", 5) + payload);
        ASSERT_EQ(log.lines.size(), 1u) << c.size;
        EXPECT_EQ(log.lines[0].condition,
                  "UnpackMessage flag:1 op:2 errCode:7 errMsg:" + text + " prpto" + std::to_string(c.size))
            << c.size << " " << c.high;
    }
}

TEST(VeskNetHelperUnpack, ListenerThatUnpacksAgainGetsALineOfItsOwn) {
    LogCapture log;
    bool inner = false;
    // The listener runs inside the outer UnpackMessage, while that call's line is still in use,
    // and starts a second unpack from there. If both shared one buffer, the inner line would
    // overwrite the text that `e` refers to.
    const auto id = engine::Log::AddListener([&](const engine::LogEntry& e) {
        if (inner || e.condition.find("outer") == std::string::npos) return;
        // Set before the nested call, because that call logs too and enters this listener again;
        // the flag makes it return at once.
        inner = true;
        VeskNetHelper::UnpackMessage(std::string("\x01\x00\x01\x00\x00inner", 10));
        // The outer line is intact after the inner unpack.
        EXPECT_THAT(e.condition, ::testing::HasSubstr("errMsg:outer"));
    });
    VeskNetHelper::UnpackMessage(std::string("\x01\x00\x01\x00\x00outer", 10));
    // The listener captures locals by reference and must be gone before they are.
    engine::Log::RemoveListener(id);
    ASSERT_TRUE(inner);
    ASSERT_EQ(log.lines.size(), 2u);
    // The outer line comes first because the sink receives it before the listener starts the inner
    // unpack.
    EXPECT_THAT(log.lines[0].condition, ::testing::HasSubstr("errMsg:outer"));
    EXPECT_THAT(log.lines[1].condition, ::testing::HasSubstr("errMsg:inner"));
}

TEST(VeskNetHelperUnpack, WritesNothingWithInformationLinesOff) {
    LogCapture log;
    // The switch is global. It is turned on again before the first check, so a failing ASSERT
    // cannot leave it off for later tests. The warning shows that only information lines are held
    // back.
    engine::Log::SetInfoEnabled(false);
    const VeskNet_S_Base r = VeskNetHelper::UnpackMessage(Bytes({1, 0, 2, 0, 0, 'o', 'k'}));
    engine::Log::Warning("still written");
    engine::Log::SetInfoEnabled(true);
    // The reply is decoded as usual; only the log line is left out.
    EXPECT_EQ(r.errMsg(), "ok");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].condition, "still written");
}

TEST(VeskNetHelperWords, ReadAndWriteLittleEndian) {
    EXPECT_EQ(VeskNetHelper::bytesToint(Bytes({1, 0, 0, 0}), 0), 1);
    // The offset skips the 9, and 78 56 34 12 is read lowest byte first as 0x12345678. The frame
    // headers use the opposite order.
    EXPECT_EQ(VeskNetHelper::bytesToint(Bytes({9, 0x78, 0x56, 0x34, 0x12}), 1), 0x12345678);
    EXPECT_EQ(VeskNetHelper::bytesToint(Bytes({0xFE, 0xFF, 0xFF, 0xFF}), 0), -2);

    // The buffer is filled with 0x55 so that a write outside bytes 2 to 5 would show.
    std::string buffer(8, '\x55');
    VeskNetHelper::intTobytes(0x01020304, buffer, 2);
    EXPECT_EQ(buffer, Bytes({0x55, 0x55, 4, 3, 2, 1, 0x55, 0x55}));

    // Round trip over values that exercise the sign bit and every byte.
    for (std::int32_t v : {0, -1, INT32_MIN, INT32_MAX, 0x00FF00FF, -123456789}) {
        std::string word(4, '\0');
        VeskNetHelper::intTobytes(v, word, 0);
        EXPECT_EQ(VeskNetHelper::bytesToint(word, 0), v);
    }
}

// The call is stored, not made, while the table is built, so its exception is raised inside the
// loop's try block. `kind` is the expected exception type: std::invalid_argument or
// std::out_of_range.
struct FailureCase {
    const char* name;
    std::function<void()> call;
    enum { Invalid, Range } kind;
    const char* messagePart;
};

TEST(VeskNetHelperFailures, RaiseAndLogNothing) {
    // Both buffers are captured by reference, so the failing writes act on this very `four`, which
    // the last check compares with zeros.
    std::string four(4, '\0');
    std::string three(3, '\0');
    // Text that is no decimal number, or an absent value, is Invalid; a proper number outside its
    // limits is Range, even one too long for 64 bits. The offsets probe the bounds check: -4 plus
    // 4 bytes ends at 0, which a test of the end alone would accept, and INT32_MAX plus 4 does not
    // fit in 32 bits.
    const std::vector<FailureCase> cases = {
        {"absent seqId", [] { VeskNetHelper::PackMessage(std::nullopt, 0, ""); }, FailureCase::Invalid, "absent"},
        {"empty seqId", [] { VeskNetHelper::PackMessage("", 0, ""); }, FailureCase::Invalid, "not a decimal"},
        {"blank seqId", [] { VeskNetHelper::PackMessage("  ", 0, ""); }, FailureCase::Invalid, "not a decimal"},
        {"sign only", [] { VeskNetHelper::PackMessage("+", 0, ""); }, FailureCase::Invalid, "not a decimal"},
        {"letters", [] { VeskNetHelper::PackMessage("12a", 0, ""); }, FailureCase::Invalid, "not a decimal"},
        {"hex", [] { VeskNetHelper::PackMessage("0x10", 0, ""); }, FailureCase::Invalid, "not a decimal"},
        {"inner space", [] { VeskNetHelper::PackMessage("1 2", 0, ""); }, FailureCase::Invalid, "not a decimal"},
        {"decimal point", [] { VeskNetHelper::PackMessage("1.0", 0, ""); }, FailureCase::Invalid, "not a decimal"},
        {"two signs", [] { VeskNetHelper::PackMessage("++1", 0, ""); }, FailureCase::Invalid, "not a decimal"},
        {"negative", [] { VeskNetHelper::PackMessage("-1", 0, ""); }, FailureCase::Range, "0..4294967295"},
        {"just above range", [] { VeskNetHelper::PackMessage("4294967296", 0, ""); }, FailureCase::Range,
         "0..4294967295"},
        {"far above range", [] { VeskNetHelper::PackMessage("99999999999999999999999", 0, ""); },
         FailureCase::Range, "0..4294967295"},
        {"op above range", [] { VeskNetHelper::PackMessage("1", 40000, ""); }, FailureCase::Range, "op 40000"},
        {"op just above", [] { VeskNetHelper::PackMessage("1", 32768, ""); }, FailureCase::Range, "op 32768"},
        {"op just below", [] { VeskNetHelper::PackMessage("1", -32769, ""); }, FailureCase::Range, "op -32769"},
        {"absent msg", [] { VeskNetHelper::PackMessage("1", 0, std::nullopt); }, FailureCase::Invalid, "msg"},
        {"absent reply", [] { VeskNetHelper::UnpackMessage(std::nullopt); }, FailureCase::Invalid, "absent"},
        {"empty reply", [] { VeskNetHelper::UnpackMessage(""); }, FailureCase::Range, "at least 5"},
        {"short reply", [] { VeskNetHelper::UnpackMessage(std::string(4, '\0')); }, FailureCase::Range,
         "got 4"},
        {"read past end", [&] { VeskNetHelper::bytesToint(four, 1); }, FailureCase::Range, "bytesToint"},
        {"read short buffer", [&] { VeskNetHelper::bytesToint(three, 0); }, FailureCase::Range, "bytesToint"},
        {"read negative offset", [&] { VeskNetHelper::bytesToint(four, -1); }, FailureCase::Range, "offset -1"},
        {"read far offset", [&] { VeskNetHelper::bytesToint(four, INT32_MAX); }, FailureCase::Range, "bytesToint"},
        {"write past end", [&] { VeskNetHelper::intTobytes(1, four, 1); }, FailureCase::Range, "intTobytes"},
        {"write negative offset", [&] { VeskNetHelper::intTobytes(1, four, -4); }, FailureCase::Range,
         "intTobytes"},
    };
    LogCapture log;
    for (const auto& c : cases) {
        try {
            c.call();
            // Reached only if the call returned normally. ADD_FAILURE records the failure without
            // leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::invalid_argument& e) {
            // Neither exception type derives from the other, so each lands in its own handler, and
            // a failure of the wrong type is reported through `kind`.
            EXPECT_EQ(c.kind, FailureCase::Invalid) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << c.name << ": " << e.what();
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(c.kind, FailureCase::Range) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // One capture spans the whole table, so a line logged by any of the failing calls would be
    // found here.
    EXPECT_TRUE(log.lines.empty());
    // A failed write leaves the buffer as it was.
    EXPECT_EQ(four, std::string(4, '\0'));
}

}  // namespace
}  // namespace ardel
