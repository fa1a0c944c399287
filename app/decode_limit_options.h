#pragma once
// --max-image-pixels and --max-audio-seconds, shared by `ardel run` and
// `ardel lua`: the decode limits of images and OGG Vorbis clips.
#include <CLI/CLI.hpp>

#include <string>

namespace ardel::app {

struct DecodeLimitOptions {
    std::string maxImagePixels;
    std::string maxAudioSeconds;
};

void AddDecodeLimitOptions(CLI::App& sub, DecodeLimitOptions& options);
// Applies the options given; throws UsageError for a value that is no
// positive number.
void ApplyDecodeLimits(const DecodeLimitOptions& options);

}  // namespace ardel::app
