#pragma once
// The sequenced frame: requests carry a sequence number, an operation code and
// a payload; replies a flag, an operation code, a status code and a payload.
// Multi-byte numbers are big-endian. Byte buffers are std::strings (binary
// safe, like Lua strings); an absent value (nil) is std::nullopt.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ardel {

// A decoded reply; owns its text and bytes.
struct VeskNet_S_Base {
    std::int32_t flag = 0;     // 0..255
    std::int32_t op = 0;       // sign-extended from 16 bits
    std::int32_t errCode = 0;  // sign-extended from 16 bits; 0 is success
    std::string proto;         // the payload bytes

    // The payload as text (UTF-8 when errCode is 0, else ASCII). Decoded from
    // proto on first read: most replies are only ever read as bytes, so an
    // unpack costs one copy of the payload.
    const std::string& errMsg() const;
    void SetErrMsg(std::string text) { m_errMsg = std::move(text); }

private:
    mutable std::optional<std::string> m_errMsg;
};

// Stateless; safe from any thread. Failures throw: std::invalid_argument for
// absent or malformed input, std::out_of_range for values or offsets out of
// range.
class VeskNetHelper {
public:
    // seqId: an unsigned 32-bit decimal ("+" and surrounding white space
    // allowed); op: -32768..32767. Returns the msg.size() + 6 byte frame.
    static std::string PackMessage(std::optional<std::string_view> seqId, std::int32_t op,
                                   std::optional<std::string_view> msg);

    // Decodes a reply of at least 5 bytes and writes one information log line.
    static VeskNet_S_Base UnpackMessage(std::optional<std::string_view> data);

    // Little-endian 32-bit read at inOff.
    static std::int32_t bytesToint(std::string_view inBytes, std::int32_t inOff);
    // Little-endian 32-bit write into outBytes[outOff..outOff+3].
    static void intTobytes(std::int32_t num, std::string& outBytes, std::int32_t outOff);

    // The sequence-number parse of PackMessage, on its own.
    static std::uint32_t ParseSeqId(std::optional<std::string_view> seqId);
};

}  // namespace ardel
