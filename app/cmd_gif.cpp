// ardel gif info FILE: what a GIF holds as the engine decodes it: its size,
// the frames with their delays (as in the file and as shown), and the loop
// count of its NETSCAPE2.0 block; as text or, with --json, for tools.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/command.h"
#include "app/decode_limit_options.h"
#include "engine/assets/gif_codec.h"
#include "engine/base/blob.h"

namespace ardel::app {
namespace {

// Decodes a GIF with the engine's own decoder and prints its size, frame delays and loop count as
// text or JSON. AddGifCommand binds the options, and RunGifInfo sets the pixel limit, reads and
// decodes the file, then formats the result. An unreadable or undecodable file ends in a
// UsageError before anything is printed.
struct GifInfoOptions {
    std::string file;
    bool json = false;
    // Kept as text and parsed only on use; empty means the option was not given and the engine's
    // limit stays as it is.
    std::string maxGifPixels;
};

std::string LoopText(int loops) {
    if (loops == 0) return "0 (without end)";
    return std::to_string(loops);
}

int RunGifInfo(const GifInfoOptions& opts) {
    // Must come before DecodeGif, or the limit would not apply to this file.
    if (!opts.maxGifPixels.empty()) engine::SetGifLimits({ParsePixelCount("--max-gif-pixels", opts.maxGifPixels)});
    const auto read = engine::ReadFileBytes(opts.file);
    if (!read) throw UsageError("cannot read '" + opts.file + "'");
    const std::string& bytes = *read;
    std::string why;
    auto gif = engine::DecodeGif(bytes, {}, &why);
    if (!gif) throw UsageError(opts.file + ": " + why);

    double total = 0;
    for (const auto& f : gif->frames) total += f.delay;
    if (opts.json) {
        // The ordered variant keeps the keys in the order they are added here.
        nlohmann::ordered_json out;
        out["file"] = opts.file;
        out["width"] = gif->width;
        out["height"] = gif->height;
        out["frames"] = gif->frames.size();
        out["loopCount"] = gif->loopCount;
        // Rounds to whole milliseconds, which hides floating-point residue: 0.2999998 becomes 300
        // / 1000 = 0.3.
        out["duration"] = std::round(total * 1000) / 1000;
        out["delays"] = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < gif->frames.size(); ++i) {
            // delayHundredths runs parallel to frames, so one index serves both. The nested pairs
            // become a JSON object with two keys.
            out["delays"].push_back({{"hundredths", gif->delayHundredths[i]}, {"seconds", gif->frames[i].delay}});
        }
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    }
    std::string text;
    text += "file: " + opts.file + "\n";
    text += fmt::format("size: {} x {}\n", gif->width, gif->height);
    text += fmt::format("frames: {}\n", gif->frames.size());
    text += "loop count: " + LoopText(gif->loopCount) + "\n";
    text += fmt::format("duration: {:.2f} s\n", total);
    text += "delays:\n";
    for (std::size_t i = 0; i < gif->frames.size(); ++i) {
        const int hundredths = gif->delayHundredths[i];
        // Adding a half before the cast rounds to the nearest millisecond; 69.9999 would otherwise
        // be cut to 69.
        const int shownMs = static_cast<int>(gif->frames[i].delay * 1000 + 0.5f);
        // The file's value is shown only when it differs: 7 hundredths shown as 70 ms prints "70
        // ms", while 0 hundredths shown as 100 ms prints "100 ms (0/100 s in the file)".
        if (hundredths * 10 == shownMs) {
            text += fmt::format("  {}: {} ms\n", i, shownMs);
        } else {
            text += fmt::format("  {}: {} ms ({}/100 s in the file)\n", i, shownMs, hundredths);
        }
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace

std::function<int()> AddGifCommand(CLI::App& parent) {
    auto* gif = parent.add_subcommand("gif", "Tools for GIF images (ardel gif TOOL --help)");
    gif->require_subcommand(1);
    auto opts = std::make_shared<GifInfoOptions>();
    auto* info = gif->add_subcommand("info",
                                     "Print what a GIF holds: size, frames, the delay of each frame (as shown,\n"
                                     "and as in the file when they differ), loop count.");
    info->add_option("FILE", opts->file, "The .gif file")->required();
    info->add_flag("--json", opts->json, "Print one JSON object instead of text");
    info->add_option("--max-gif-pixels", opts->maxGifPixels,
                     "Refuse GIFs of more than N pixels over all their frames (default " +
                         std::to_string(engine::GifLimits{}.maxPixels) + ")")
        ->type_name("N");
    return [opts] { return RunGifInfo(*opts); };
}

}  // namespace ardel::app
