#include "app/decode_limit_options.h"

#include <stdexcept>

#include "app/command.h"
#include "app/frame_loop.h"
#include "engine/assets/image_codec.h"

namespace ardel::app {

void AddDecodeLimitOptions(CLI::App& sub, DecodeLimitOptions& options) {
    const auto defaults = engine::codec::DecodeLimits{};
    sub.add_option("--max-image-pixels", options.maxImagePixels,
                   "Refuse to decode PNG or JPEG images of more than N pixels (width x height; default " +
                       std::to_string(defaults.maxPixels) + ")")
        ->type_name("N");
    sub.add_option("--max-audio-seconds", options.maxAudioSeconds,
                   "Refuse to decode audio clips (WAV, OGG Vorbis) longer than SEC seconds (default " +
                       std::to_string(static_cast<long>(defaults.maxAudioSeconds)) + ")")
        ->type_name("SEC");
}

void ApplyDecodeLimits(const DecodeLimitOptions& options) {
    auto limits = engine::codec::GetDecodeLimits();
    if (!options.maxImagePixels.empty()) {
        const std::string& text = options.maxImagePixels;
        std::size_t used = 0;
        long long pixels = 0;
        try {
            pixels = std::stoll(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != text.size() || used == 0) {
            throw UsageError("--max-image-pixels must be a whole number, not '" + text + "'");
        }
        if (pixels < 1) throw UsageError("--max-image-pixels must be 1 or more");
        limits.maxPixels = pixels;
    }
    if (!options.maxAudioSeconds.empty()) {
        limits.maxAudioSeconds = ParseSeconds("--max-audio-seconds", options.maxAudioSeconds);
    }
    engine::codec::SetDecodeLimits(limits);
}

}  // namespace ardel::app
