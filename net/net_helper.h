#pragma once
// The checksummed frame: length, checksum, time and scrambled message id,
// all little-endian, ahead of the payload. Byte buffers are std::strings;
// an absent value (nil) is std::nullopt.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ardel {

// Stateless; safe from any thread.
class NetHelper {
public:
    // The frame for msgPackData at the current time. Throws
    // std::invalid_argument when the payload is absent.
    static std::string PackMessage(std::optional<std::string_view> msgPackData, std::int32_t m_msgId);

    // src1 followed by src2. Throws std::invalid_argument when either is absent.
    static std::string ConnectBytes(std::optional<std::string_view> src1, std::optional<std::string_view> src2);

    // The pieces below are not offered to scripts; they are public so that the
    // frame can be built for a given time and checked field by field.

    // PackMessage at the given TimeStamp value.
    static std::string PackMessageAt(std::optional<std::string_view> msgPackData, std::int32_t m_msgId,
                                     std::int64_t timeStampMs);
    // Milliseconds since the Unix epoch, rounded to the nearest (ties to even).
    static std::int64_t TimeStamp();
    // The frame's time field: the milliseconds through single precision,
    // divided by 1000 and floored there, so it moves in steps of 128 s today.
    static std::int32_t TimeField(std::int64_t timeStampMs);
    // The message id times the time-derived factor, wrapping at 32 bits.
    static std::int32_t ScrambleId(std::int32_t m_msgId, std::int32_t timeField);
    // The checksum over the first min(count, data.size()) bytes.
    static std::uint16_t getCheckSum(std::string_view data, std::size_t count);
    static std::uint16_t calcCRC(std::string_view data);
    static std::string toCByShort(std::int32_t value);
    static std::string toCByInt(std::int32_t value);
};

}  // namespace ardel
