#pragma once
// Values of the checksummed frame that the game server must use too.
// Server team: these five numbers are the whole contract beyond the frame
// layout; change them only together with the server.
#include <cstdint>

namespace ardel::framing {

// Checksum over the frame's time and scrambled-id fields: a 16-bit shift
// register that starts at kCheckSumSeed; each byte is XORed into its low
// eight bits, then kCheckSumStepsPerByte single-bit right shifts follow, each
// XORing kCheckSumFeedback in when the bit shifted out was 1.
inline constexpr std::uint16_t kCheckSumSeed = 0xFFFF;
inline constexpr std::uint16_t kCheckSumFeedback = 0xA001;
inline constexpr int kCheckSumStepsPerByte = 8;

// Message-id scramble: factor = time % kIdScrambleModulus + kIdScrambleAddend,
// scrambled id = message id * factor (32-bit wrapping).
inline constexpr std::int32_t kIdScrambleModulus = 9973;
inline constexpr std::int32_t kIdScrambleAddend = 17;

}  // namespace ardel::framing
