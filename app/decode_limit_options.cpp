/*
 * Carries the decode, download and SVGA limits from the command line to the components that hold
 * them. The Add functions only register options that store raw text; the Apply functions later
 * parse that text and install the result, so a bad number surfaces as UsageError at apply time. An
 * empty string means the option was not given and leaves that limit alone. The SVGA options have
 * their own Add and Apply pair, which the wider pair calls, so both routes share one definition.
 */
#include "app/decode_limit_options.h"

#include <stdexcept>

#include "app/command.h"
#include "app/frame_loop.h"
#include "engine/assets/gif_codec.h"
#include "engine/assets/image_codec.h"
#include "media/svga/svga_reader.h"
#include "engine/net/http_client.h"

namespace ardel::app {

void AddDecodeLimitOptions(CLI::App& sub, DecodeLimitOptions& options) {
    sub.add_option("--max-response-bytes", options.maxResponseBytes,
                   "Fail HTTP requests whose response body is larger than N bytes (default " +
                       std::to_string(engine::HttpClientSettings::kDefaultMaxResponseBytes) + ", 256 MiB)")
        ->type_name("N");
    // A default-constructed value, so the help shows the built-in defaults and not limits set
    // earlier in the process.
    const auto defaults = engine::codec::DecodeLimits{};
    sub.add_option("--max-image-pixels", options.maxImagePixels,
                   "Refuse to decode PNG or JPEG images of more than N pixels (width x height; default " +
                       std::to_string(defaults.maxPixels) + ")")
        ->type_name("N");
    sub.add_option("--max-gif-pixels", options.maxGifPixels,
                   "Refuse to decode GIFs of more than N pixels over all their frames (frames x width x height; default " +
                       std::to_string(engine::GifLimits{}.maxPixels) + ")")
        ->type_name("N");
    // The cast to a whole number keeps std::to_string from printing six decimals in the help.
    sub.add_option("--max-audio-seconds", options.maxAudioSeconds,
                   "Refuse to decode audio clips (WAV, OGG Vorbis) longer than SEC seconds (default " +
                       std::to_string(static_cast<long>(defaults.maxAudioSeconds)) + ")")
        ->type_name("SEC");
    AddSvgaBudgetOptions(sub, options);
}

void AddSvgaBudgetOptions(CLI::App& sub, DecodeLimitOptions& options) {
    const SvgaLimits svga;
    sub.add_option("--max-svga-pixels", options.maxSvgaPixels,
                   "Refuse SVGA movies whose images hold more than N pixels together (default " +
                       std::to_string(svga.maxPixels) + ")")
        ->type_name("N");
    sub.add_option("--max-svga-sprites", options.maxSvgaSprites,
                   "Refuse SVGA movies of more than N sprites (default " + std::to_string(svga.maxSprites) + ")")
        ->type_name("N");
    sub.add_option("--max-svga-frame-work", options.maxSvgaFrameWork,
                   "Refuse SVGA movies of more than N frame records, or frames x sprites (default " +
                       std::to_string(svga.maxFrameWork) + ")")
        ->type_name("N");
}

// Matches whole words, so "--max-gif-pixels=5" is not recognised here. An option added above needs
// an entry in this list too.
bool IsDecodeLimitOption(const std::string& word) {
    for (const char* o : {"--max-image-pixels", "--max-gif-pixels", "--max-audio-seconds", "--max-svga-pixels",
                          "--max-svga-sprites", "--max-svga-frame-work", "--max-response-bytes"}) {
        if (word == o) return true;
    }
    return false;
}

long long ParsePixelCount(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    long long pixels = 0;
    try {
        pixels = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoll stops at the first character it cannot use: "12x" gives used 2 against a size of 3 and
    // is refused. The zero test catches empty text, where both are 0. A number too large for long
    // long throws, and the catch brings it here as well.
    if (used != text.size() || used == 0) throw UsageError(option + " must be a whole number, not '" + text + "'");
    if (pixels < 1) throw UsageError(option + " must be 1 or more");
    return pixels;
}

void ApplyDecodeLimits(const DecodeLimitOptions& options) {
    if (!options.maxResponseBytes.empty()) {
        // Starting from the current settings keeps the other HTTP settings as they are.
        auto http = engine::HttpClient::Instance().settings();
        http.maxResponseBytes = static_cast<std::uint64_t>(ParsePixelCount("--max-response-bytes", options.maxResponseBytes));
        engine::HttpClient::Instance().Configure(http);
    }
    auto limits = engine::codec::GetDecodeLimits();
    if (!options.maxImagePixels.empty()) limits.maxPixels = ParsePixelCount("--max-image-pixels", options.maxImagePixels);
    if (!options.maxGifPixels.empty()) {
        engine::SetGifLimits({ParsePixelCount("--max-gif-pixels", options.maxGifPixels)});
    }
    if (!options.maxAudioSeconds.empty()) {
        // Unlike the pixel counts this may be a fraction; ParseSeconds refuses zero, negative and
        // non-finite values.
        limits.maxAudioSeconds = ParseSeconds("--max-audio-seconds", options.maxAudioSeconds);
    }
    engine::codec::SetDecodeLimits(limits);
    ApplySvgaBudget(options);
}

void ApplySvgaBudget(const DecodeLimitOptions& options) {
    SvgaLimits svga = SvgaReader::Limits();
    if (!options.maxSvgaPixels.empty()) svga.maxPixels = ParsePixelCount("--max-svga-pixels", options.maxSvgaPixels);
    if (!options.maxSvgaSprites.empty()) svga.maxSprites = ParsePixelCount("--max-svga-sprites", options.maxSvgaSprites);
    if (!options.maxSvgaFrameWork.empty()) {
        svga.maxFrameWork = ParsePixelCount("--max-svga-frame-work", options.maxSvgaFrameWork);
    }
    // Installed once, after all the given values are parsed, so a refused one leaves the whole
    // budget unchanged.
    SvgaReader::SetLimits(svga);
}

}  // namespace ardel::app
