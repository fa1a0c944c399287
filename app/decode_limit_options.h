#pragma once
// --max-image-pixels, --max-gif-pixels and --max-audio-seconds, shared by
// `ardel run` and `ardel lua`: the decode limits of images, GIFs and OGG
// Vorbis clips; and --max-response-bytes, the HTTP response body limit.
#include <CLI/CLI.hpp>

#include <string>

namespace ardel::app {

struct DecodeLimitOptions {
    std::string maxResponseBytes;  // --max-response-bytes: the HTTP body limit
    std::string maxImagePixels;
    std::string maxAudioSeconds;
    std::string maxGifPixels;
};

void AddDecodeLimitOptions(CLI::App& sub, DecodeLimitOptions& options);
// Applies the options given; throws UsageError for a value that is no
// positive number.
void ApplyDecodeLimits(const DecodeLimitOptions& options);
// The value of a pixel-count option: a whole number of 1 or more, else UsageError.
long long ParsePixelCount(const std::string& option, const std::string& text);

}  // namespace ardel::app
