#pragma once
// WAV files for audio tests: 32-bit float samples, written by the test.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ardel::audiotest {

inline std::string FloatWav(int channels, int rate, const std::vector<float>& samples) {
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string pcm(samples.size() * 4, '\0');
    std::memcpy(pcm.data(), samples.data(), pcm.size());
    return "RIFF" + u32(static_cast<std::uint32_t>(36 + pcm.size())) + "WAVEfmt " + u32(16) + u16(3) +
           u16(static_cast<std::uint16_t>(channels)) + u32(static_cast<std::uint32_t>(rate)) +
           u32(static_cast<std::uint32_t>(rate * channels * 4)) + u16(static_cast<std::uint16_t>(channels * 4)) +
           u16(32) + "data" + u32(static_cast<std::uint32_t>(pcm.size())) + pcm;
}

// `seconds` of one value on both channels at 48 kHz.
inline std::string ConstantWav(float value, double seconds, int rate = 48000) {
    return FloatWav(2, rate, std::vector<float>(static_cast<std::size_t>(seconds * rate) * 2, value));
}

}  // namespace ardel::audiotest
