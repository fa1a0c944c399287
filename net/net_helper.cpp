#include "net/net_helper.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "net/framing_constants.h"

namespace ardel {

namespace {
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kCheckedBytes = 8;  // the time and scrambled-id fields

void PutLe16(char* out, std::uint16_t v) {
    out[0] = static_cast<char>(v & 0xFF);
    out[1] = static_cast<char>(v >> 8);
}

void PutLe32(char* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}
}  // namespace

std::string NetHelper::toCByShort(std::int32_t value) {
    std::string out(2, '\0');
    PutLe16(out.data(), static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFF));
    return out;
}

std::string NetHelper::toCByInt(std::int32_t value) {
    std::string out(4, '\0');
    PutLe32(out.data(), static_cast<std::uint32_t>(value));
    return out;
}

std::int64_t NetHelper::TimeStamp() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    constexpr std::int64_t kNsPerMs = 1'000'000;
    std::int64_t ms = ns / kNsPerMs;
    std::int64_t rest = ns % kNsPerMs;
    if (rest < 0) {  // floor division before the clock's epoch
        rest += kNsPerMs;
        --ms;
    }
    if (rest > kNsPerMs / 2 || (rest == kNsPerMs / 2 && (ms & 1) != 0)) {
        ++ms;
    }
    return ms;
}

std::int32_t NetHelper::TimeField(std::int64_t timeStampMs) {
    // Single precision on purpose: the server computes the same rounded value.
    const float ms = static_cast<float>(timeStampMs);
    const float seconds = std::floor(ms / 1000.0f);
    // Out-of-range conversions saturate instead of being undefined.
    if (!(seconds >= -2147483648.0f)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (seconds >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(seconds);
}

std::int32_t NetHelper::ScrambleId(std::int32_t m_msgId, std::int32_t timeField) {
    const std::int32_t factor = timeField % framing::kIdScrambleModulus + framing::kIdScrambleAddend;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_msgId) * static_cast<std::uint32_t>(factor));
}

std::uint16_t NetHelper::calcCRC(std::string_view data) {
    std::uint16_t reg = framing::kCheckSumSeed;
    for (char c : data) {
        reg ^= static_cast<std::uint8_t>(c);
        for (int step = 0; step < framing::kCheckSumStepsPerByte; ++step) {
            const bool out = (reg & 1) != 0;
            reg = static_cast<std::uint16_t>(reg >> 1);
            if (out) {
                reg ^= framing::kCheckSumFeedback;
            }
        }
    }
    return reg;
}

std::uint16_t NetHelper::getCheckSum(std::string_view data, std::size_t count) {
    return calcCRC(data.substr(0, count));
}

std::string NetHelper::PackMessageAt(std::optional<std::string_view> msgPackData, std::int32_t m_msgId,
                                     std::int64_t timeStampMs) {
    if (!msgPackData) {
        throw std::invalid_argument("NetHelper.PackMessage: msgPackData is absent");
    }
    const std::int32_t time = TimeField(timeStampMs);
    const std::int32_t id = ScrambleId(m_msgId, time);
    std::string frame(kHeaderSize + msgPackData->size(), '\0');
    char* out = frame.data();
    PutLe16(out, static_cast<std::uint16_t>(msgPackData->size() & 0xFFFF));
    PutLe32(out + 4, static_cast<std::uint32_t>(time));
    PutLe32(out + 8, static_cast<std::uint32_t>(id));
    PutLe16(out + 2, getCheckSum(std::string_view(out + 4, kCheckedBytes), kCheckedBytes));
    if (!msgPackData->empty()) {
        std::memcpy(out + kHeaderSize, msgPackData->data(), msgPackData->size());
    }
    return frame;
}

std::string NetHelper::PackMessage(std::optional<std::string_view> msgPackData, std::int32_t m_msgId) {
    if (!msgPackData) {
        throw std::invalid_argument("NetHelper.PackMessage: msgPackData is absent");
    }
    return PackMessageAt(msgPackData, m_msgId, TimeStamp());
}

std::string NetHelper::ConnectBytes(std::optional<std::string_view> src1, std::optional<std::string_view> src2) {
    if (!src1 || !src2) {
        throw std::invalid_argument("NetHelper.ConnectBytes: a buffer is absent");
    }
    std::string out;
    out.reserve(src1->size() + src2->size());
    out.append(*src1);
    out.append(*src2);
    return out;
}

}  // namespace ardel
