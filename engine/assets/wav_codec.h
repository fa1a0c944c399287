#pragma once
// WAV (RIFF) decoding: PCM 8/16/24/32-bit and 32-bit float, plain or
// extensible format chunk. Written here rather than taken from a library;
// the OGG Vorbis decoder is in image_codec.h.
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/image_codec.h"

namespace ardel::engine::codec {

// The bytes start like a WAV file ("RIFF" .... "WAVE").
bool IsWav(std::string_view bytes);
// Absent for bytes that are not a WAV file, one without fmt or data chunk,
// one of a sample format not listed above, or one longer than the audio
// limits (DecodeLimits); `whyNot`, when given,
// receives the reason. A truncated last chunk gives what it holds.
std::optional<Samples> DecodeWav(std::string_view bytes, std::string* whyNot = nullptr);

}  // namespace ardel::engine::codec
