#include "engine/assets/wav_codec.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ardel::engine::codec {

namespace {
std::nullopt_t No(std::string* whyNot, std::string what) {
    if (whyNot) *whyNot = std::move(what);
    return std::nullopt;
}
}  // namespace

std::string ClipFormatProblem(long long channels, long long frequency) {
    if (channels < 1 || channels > kMaxClipChannels) {
        return "an audio clip needs 1 to " + std::to_string(kMaxClipChannels) + " channels, not " + std::to_string(channels);
    }
    if (frequency < 1 || frequency > kMaxClipFrequency) {
        return "an audio clip's sample rate must be 1 to " + std::to_string(kMaxClipFrequency) + " Hz, not " +
               std::to_string(frequency);
    }
    return {};
}

bool IsWav(std::string_view b) { return b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WAVE"; }

std::optional<Samples> DecodeWav(std::string_view b, std::string* whyNot) {
    auto u16 = [&](std::size_t i) { return static_cast<unsigned>(static_cast<std::uint8_t>(b[i]) | (static_cast<std::uint8_t>(b[i + 1]) << 8)); };
    auto u32 = [&](std::size_t i) { return u16(i) | (u16(i + 2) << 16); };
    if (!IsWav(b)) return No(whyNot, "not a WAV file");
    unsigned format = 0, channels = 0, rate = 0, bits = 0;
    std::string_view data;
    bool haveFmt = false, haveData = false;
    for (std::size_t pos = 12; pos + 8 <= b.size();) {
        std::string_view id = b.substr(pos, 4);
        std::size_t size = u32(pos + 4);
        std::size_t body = pos + 8;
        if (size > b.size() - body) size = b.size() - body;  // a truncated last chunk: take what is there
        if (id == "fmt " && size >= 16) {
            format = u16(body);
            channels = u16(body + 2);
            rate = u32(body + 4);
            bits = u16(body + 14);
            if (format == 0xFFFE && size >= 26) format = u16(body + 24);  // extensible: the sub-format's first word
            haveFmt = true;
        } else if (id == "data") {
            data = b.substr(body, size);
            haveData = true;
        }
        pos = body + size + (size & 1);
    }
    if (!haveFmt || !haveData) return No(whyNot, "WAV file without fmt or data chunk");
    // Checked before any arithmetic: a rate of 2^32-1 is no int.
    if (std::string why = ClipFormatProblem(channels, rate); !why.empty()) return No(whyNot, "WAV file: " + why);
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == 3 && bits == 32;
    if (!pcm && !flt) {
        return No(whyNot, "WAV sample format " + std::to_string(format) + "/" + std::to_string(bits) + " bits is not supported");
    }
    const std::size_t width = bits / 8;
    const std::size_t frames = data.size() / (width * channels);
    // The same length limits as the Vorbis decoder.
    const DecodeLimits limits = GetDecodeLimits();
    if (static_cast<double>(frames) > std::max(limits.maxAudioSeconds, 0.0) * rate ||
        static_cast<double>(frames) * channels > static_cast<double>(std::max<std::int64_t>(limits.maxAudioSamples, 0))) {
        return No(whyNot, "the audio is longer than " + std::to_string(limits.maxAudioSeconds) + " s or " +
                              std::to_string(limits.maxAudioSamples) + " samples");
    }
    std::vector<float> out(frames * channels);
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
    for (std::size_t i = 0; i < out.size(); ++i, p += width) {
        float v = 0;
        if (flt) {
            std::uint32_t w = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
            std::memcpy(&v, &w, 4);
            if (!std::isfinite(v)) v = 0;  // NaN or infinity would poison every mix it reaches
        } else if (bits == 8) {
            v = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        } else if (bits == 16) {
            v = static_cast<float>(static_cast<std::int16_t>(p[0] | (p[1] << 8))) / 32768.0f;
        } else if (bits == 24) {
            std::int32_t s = static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
                                                       (static_cast<std::uint32_t>(p[2]) << 24)) >> 8;
            v = static_cast<float>(s) / 8388608.0f;
        } else {
            std::int32_t s = static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
            v = static_cast<float>(static_cast<double>(s) / 2147483648.0);
        }
        out[i] = v;
    }
    return Samples{static_cast<int>(channels), static_cast<int>(rate), std::move(out)};
}

std::string EncodeWav16(const Samples& samples) {
    if (std::string why = ClipFormatProblem(samples.channels, samples.frequency); !why.empty()) {
        throw std::invalid_argument(why);
    }
    if (samples.data.size() % static_cast<std::size_t>(samples.channels) != 0) {
        throw std::invalid_argument("samples are not whole frames of " + std::to_string(samples.channels) + " channels");
    }
    const std::uint64_t dataBytes = samples.data.size() * 2;
    if (dataBytes > 0xFFFFFFFFull - 36) throw std::invalid_argument("too long for a WAV file");
    std::string out;
    out.reserve(44 + dataBytes);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    const auto channels = static_cast<std::uint16_t>(samples.channels);
    const auto rate = static_cast<std::uint32_t>(samples.frequency);
    out += "RIFF";
    u32(static_cast<std::uint32_t>(36 + dataBytes));
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out += "data";
    u32(static_cast<std::uint32_t>(dataBytes));
    for (float v : samples.data) {
        // The decoder's scale (1/32768), so a decoded clip encodes to the same bytes.
        const float c = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
        const long q = std::clamp(std::lround(c * 32768.0f), -32768L, 32767L);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
    }
    return out;
}

}  // namespace ardel::engine::codec
