#pragma once
// WAV (RIFF) decoding: PCM 8/16/24/32-bit and 32-bit float, plain or
// extensible format chunk. Written here rather than taken from a library;
// the OGG Vorbis decoder is in image_codec.h.
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/image_codec.h"

namespace ardel::engine::codec {

// The channel counts and rates a clip may have, whatever it was read from:
// what a WAV file can carry (1-16 channels, 1-768000 Hz). Empty when the
// format fits, else the reason.
inline constexpr int kMaxClipChannels = 16;
inline constexpr int kMaxClipFrequency = 768000;
std::string ClipFormatProblem(long long channels, long long frequency);

// The bytes start like a WAV file ("RIFF" .... "WAVE").
bool IsWav(std::string_view bytes);
// Absent for bytes that are not a WAV file, one without fmt or data chunk,
// one of a sample format not listed above, one whose channels or rate
// ClipFormatProblem refuses, or one longer than the audio limits
// (DecodeLimits); `whyNot`, when given, receives the reason. A truncated last
// chunk gives what it holds; non-finite float samples read as 0.
std::optional<Samples> DecodeWav(std::string_view bytes, std::string* whyNot = nullptr);

// A WAV file of 16-bit PCM holding `samples` (values beyond -1..1 clipped).
// Throws std::invalid_argument for a channel count or rate the format cannot
// carry, or a sample count that is not whole frames.
std::string EncodeWav16(const Samples& samples);

}  // namespace ardel::engine::codec
