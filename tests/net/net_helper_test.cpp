// NetHelper's game frames: whole 12-byte little-endian headers checked
// against frames worked out by hand for a fixed time, the time field's
// single-precision 128 s steps, the CRC, the byte helpers, and absent
// buffers.
#include "net/net_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ardel {
namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

std::uint32_t Le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// 2023-11-14 22:13:20 UTC. The fields below were worked out by hand (with an
// independent single-precision model and the shared constants): time field
// 1700000000 = 0x6553F100; factor 1700000000 % 9973 + 17 = 2437.
constexpr std::int64_t kSomeMs = 1'700'000'000'000;

struct FrameCase {
    const char* name;
    std::string payload;
    std::int32_t msgId;
    std::string frame;
};

TEST(NetHelperPack, MatchesHandMadeLittleEndianFrame) {
    const std::vector<FrameCase> cases = {
        {"empty payload", "", 1,
         Bytes({0x00, 0x00, 0x19, 0xA1, 0x00, 0xF1, 0x53, 0x65, 0x85, 0x09, 0x00, 0x00})},
        {"three bytes", "abc", 1001,
         Bytes({0x03, 0x00, 0x28, 0x9E, 0x00, 0xF1, 0x53, 0x65, 0x0D, 0x39, 0x25, 0x00, 'a', 'b', 'c'})},
        {"negative id", Bytes({0xFF}), -5,
         Bytes({0x01, 0x00, 0xFF, 0x92, 0x00, 0xF1, 0x53, 0x65, 0x67, 0xD0, 0xFF, 0xFF, 0xFF})},
        {"product wraps", "", INT32_MAX,
         Bytes({0x00, 0x00, 0x18, 0x69, 0x00, 0xF1, 0x53, 0x65, 0x7B, 0xF6, 0xFF, 0x7F})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetHelper::PackMessageAt(c.payload, c.msgId, kSomeMs), c.frame) << c.name;
    }
}

TEST(NetHelperPack, LengthFieldIsModulo65536) {
    for (std::size_t n : {65535u, 65536u, 65537u, 200000u}) {
        const std::string payload(n, 'p');
        const std::string frame = NetHelper::PackMessageAt(payload, 7, kSomeMs);
        ASSERT_EQ(frame.size(), n + 12);
        const auto length = static_cast<std::uint32_t>(static_cast<std::uint8_t>(frame[0]) |
                                                       (static_cast<std::uint8_t>(frame[1]) << 8));
        EXPECT_EQ(length, n % 65536) << n;
        EXPECT_EQ(frame.substr(12), payload) << n;
    }
}

TEST(NetHelperTime, SinglePrecisionSteps) {
    struct Case {
        std::int64_t ms;
        std::int32_t field;
    };
    const std::vector<Case> cases = {
        {0, 0},
        {999, 0},
        {1000, 1},
        {-1, -1},  // floor, not truncation
        {kSomeMs, 1'700'000'000},
        {kSomeMs + 999, 1'700'000'000},
        {kSomeMs + 70'000, 1'700'000'000},    // same 128 s step
        {1'700'000'127'999, 1'700'000'128},  // next step
        {2'147'483'520'000, 2'147'483'520},  // the last representable step before 2^31
        {2'147'483'647'999, INT32_MAX},      // rounds to 2^31: saturates
        {INT64_MAX, INT32_MAX},
        {INT64_MIN, INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetHelper::TimeField(c.ms), c.field) << c.ms;
    }
}

TEST(NetHelperPack, SameStepSameIdGivesSameHeader) {
    const std::string a = NetHelper::PackMessageAt("one", 77, kSomeMs);
    const std::string b = NetHelper::PackMessageAt("two", 77, kSomeMs + 66'000);
    EXPECT_EQ(a.substr(2, 10), b.substr(2, 10));
    const std::string c = NetHelper::PackMessageAt("one", 77, kSomeMs + 128'000);
    EXPECT_NE(a.substr(4, 4), c.substr(4, 4));
    EXPECT_NE(a.substr(2, 2), c.substr(2, 2));
}

TEST(NetHelperPack, UsesTheCurrentClock) {
    using namespace std::chrono;
    const auto before = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    const std::string frame = NetHelper::PackMessage("x", 3);
    const auto after = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    const auto time = static_cast<std::int32_t>(Le32(frame, 4));
    // Present-day values move in 128 s steps and sit within one step of the clock.
    EXPECT_EQ(time % 128, 0);
    EXPECT_LE(time, after + 128);
    EXPECT_GE(time, before - 128);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(frame, 8)), NetHelper::ScrambleId(3, time));
    EXPECT_EQ(frame.substr(12), "x");

    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_LE(std::llabs(NetHelper::TimeStamp() - ms), 1000);
}

TEST(NetHelperCheckSum, HandComputedValues) {
    EXPECT_EQ(NetHelper::calcCRC(""), 0xFFFF);  // the seed
    EXPECT_EQ(NetHelper::calcCRC(Bytes({0x00})), 0x40BF);
    EXPECT_EQ(NetHelper::calcCRC(Bytes({0x01})), 0x807E);
    EXPECT_EQ(NetHelper::calcCRC("123456789"), 0x4B37);
    EXPECT_EQ(NetHelper::getCheckSum("123456789ABC", 9), 0x4B37);
    EXPECT_EQ(NetHelper::getCheckSum("123", 8), NetHelper::calcCRC("123"));
}

TEST(NetHelperBytes, LittleEndianHelpersAndConcatenation) {
    EXPECT_EQ(NetHelper::toCByShort(0x12345678), Bytes({0x78, 0x56}));
    EXPECT_EQ(NetHelper::toCByShort(-2), Bytes({0xFE, 0xFF}));
    EXPECT_EQ(NetHelper::toCByInt(0x12345678), Bytes({0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(NetHelper::toCByInt(-2), Bytes({0xFE, 0xFF, 0xFF, 0xFF}));

    EXPECT_EQ(NetHelper::ConnectBytes(Bytes({1, 0}), Bytes({0, 2})), Bytes({1, 0, 0, 2}));
    EXPECT_EQ(NetHelper::ConnectBytes("", "ab"), "ab");
    EXPECT_EQ(NetHelper::ConnectBytes("ab", ""), "ab");
    EXPECT_EQ(NetHelper::ConnectBytes("", ""), "");
}

TEST(NetHelperFailures, AbsentBuffersRaise) {
    EXPECT_THROW(NetHelper::PackMessage(std::nullopt, 1), std::invalid_argument);
    EXPECT_THROW(NetHelper::PackMessageAt(std::nullopt, 1, kSomeMs), std::invalid_argument);
    EXPECT_THROW(NetHelper::ConnectBytes(std::nullopt, "a"), std::invalid_argument);
    EXPECT_THROW(NetHelper::ConnectBytes("a", std::nullopt), std::invalid_argument);
}

}  // namespace
}  // namespace ardel
