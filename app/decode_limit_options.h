#pragma once
// --max-image-pixels, --max-gif-pixels, --max-audio-seconds and the SVGA
// movie budget (--max-svga-pixels, --max-svga-sprites, --max-svga-frame-work),
// shared by `ardel run` and `ardel lua`: the decode limits of images, GIFs,
// audio clips and movies; and --max-response-bytes, the HTTP response body limit.
#include <CLI/CLI.hpp>

#include <string>

namespace ardel::app {

struct DecodeLimitOptions {
    std::string maxResponseBytes;  // --max-response-bytes: the HTTP body limit
    std::string maxImagePixels;
    std::string maxAudioSeconds;
    std::string maxGifPixels;
    std::string maxSvgaPixels;
    std::string maxSvgaSprites;
    std::string maxSvgaFrameWork;
};

void AddDecodeLimitOptions(CLI::App& sub, DecodeLimitOptions& options);
// Only the SVGA movie budget's three (the svga tools take these).
void AddSvgaBudgetOptions(CLI::App& sub, DecodeLimitOptions& options);
void ApplySvgaBudget(const DecodeLimitOptions& options);
// One of the options above (each takes a value in the next word).
bool IsDecodeLimitOption(const std::string& word);
// Applies the options given; throws UsageError for a value that is no
// positive number.
void ApplyDecodeLimits(const DecodeLimitOptions& options);
// The value of a pixel-count option: a whole number of 1 or more, else UsageError.
long long ParsePixelCount(const std::string& option, const std::string& text);

}  // namespace ardel::app
