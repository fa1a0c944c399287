// ardel svga: tools for SVGA movies. `ardel svga info FILE` prints what a
// movie holds (canvas, timing, images with their format and pixel size,
// layers, sound cues), as text or, with --json, for tools.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <fmt/format.h>
#include <google/protobuf/stubs/logging.h>
#include <nlohmann/json.hpp>

#include "app/decode_limit_options.h"
#include "app/svga_command.h"
#include "engine/assets/image_codec.h"
#include "media/svga/svga_reader.h"

namespace ardel::app {
namespace {

// Sets up the `svga` command group and runs its `info` tool. AddSvgaCommand lets each tool add its
// subcommand to the group and pairs that subcommand with the runner the tool returns; after
// parsing, the runner whose subcommand was parsed gives the exit code. RunInfo applies the inflate
// cap and the decode budget, reads the movie, decodes the images for their sizes and prints text
// or JSON. The limits are not arguments of the read, so they have to be applied before it.
struct ImageFacts {
    std::string format;  // "png", "jpeg" or "unknown", from the bytes
    int width = 0, height = 0;
    std::string problem;  // why it does not decode, when it does not
};

// The signatures convert to string views by their length up to a zero byte, so one that contains a
// zero would be cut short; neither of these does. Input shorter than a signature, even empty,
// gives "unknown".
std::string SniffFormat(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "png";
    if (bytes.starts_with("\xff\xd8\xff")) return "jpeg";
    return "unknown";
}

// A failed decode is a result here, not an error: the size stays 0x0 and `problem` says why. The
// format is set first, so a cut-off PNG is still reported as "png".
ImageFacts Inspect(std::string_view bytes) {
    ImageFacts facts;
    facts.format = SniffFormat(bytes);
    std::string whyNot;
    if (auto image = engine::codec::DecodeImage(bytes, 1 << 16, &whyNot)) {
        facts.width = image->width;
        facts.height = image->height;
    } else {
        // `problem` must never be empty after a failure, because RunInfo takes an empty one to
        // mean that the image decoded.
        facts.problem = whyNot.empty() ? "does not decode" : whyNot;
    }
    return facts;
}

// Gives the shortest decimal that reads back as the same float: 0.1f prints as 0.1, where widening
// it to double would show 0.10000000149011612.
std::string Number(float value) { return fmt::format("{}", value); }

struct InfoOptions {
    std::string file;
    bool json = false;
    // Kept as text so that ApplySvgaCap can tell "not given" (empty) from a number and word the
    // error for a bad one.
    std::string maxInflated;
    DecodeLimitOptions budget;
};

// The runtime logs why a parse failed (a text field that is not UTF-8) on
// its own line; the tools fold it into their one error line instead.
std::string& RuntimeNote() {
    // A protobuf log handler is a plain function pointer, so the lambda in ReadMovie cannot
    // capture anything; this static string is how the message gets out. It holds only the last
    // message.
    static std::string note;
    return note;
}

std::unique_ptr<Svga::MovieEntity> ReadMovie(const std::string& file) {
    // Without this, a note left by an earlier read could end up in this file's error.
    RuntimeNote().clear();
    auto* previous = google::protobuf::SetLogHandler(
        [](google::protobuf::LogLevel, const char*, int, const std::string& message) { RuntimeNote() = message; });
    try {
        auto movie = SvgaReader::ReadFile(file);
        google::protobuf::SetLogHandler(previous);
        return movie;
    } catch (const SvgaError& e) {
        google::protobuf::SetLogHandler(previous);
        std::string text = file + ": " + e.what();
        // Trailing white space goes so that the closing bracket stays on the same line. The cast
        // matters because isspace is undefined for negative values, which bytes above 0x7f can be.
        std::string note = RuntimeNote();
        while (!note.empty() && std::isspace(static_cast<unsigned char>(note.back()))) note.pop_back();
        if (!note.empty()) text += " (" + note + ")";
        throw UsageError(text);
    }
}

int RunInfo(const InfoOptions& opts) {
    ApplySvgaCap(opts.maxInflated);
    ApplySvgaBudget(opts.budget);
    std::unique_ptr<Svga::MovieEntity> movie = ReadMovie(opts.file);
    // The map's order is the runtime's: list images by key.
    std::map<std::string, ImageFacts> images;
    for (const auto& [key, bytes] : movie->images()) images[key] = Inspect(bytes);
    // This refers into the movie, so `movie` must stay alive until the printing is done.
    const auto& params = movie->params();

    if (opts.json) {
        // ordered_json prints keys in the order they are added, so the order of these statements
        // is the order of the output.
        nlohmann::ordered_json out;
        out["file"] = opts.file;
        out["version"] = movie->version();
        out["viewBox"] = {{"width", params.viewboxwidth()}, {"height", params.viewboxheight()}};
        out["fps"] = params.fps();
        out["frames"] = params.frames();
        out["images"] = nlohmann::ordered_json::array();
        for (const auto& [key, facts] : images) {
            // The library makes an object of a braced list only when every element is a pair that
            // starts with a string; otherwise it becomes an array.
            nlohmann::ordered_json image = {{"key", key}, {"format", facts.format}, {"width", facts.width},
                                            {"height", facts.height}, {"bytes", movie->images().at(key).size()}};
            if (!facts.problem.empty()) image["problem"] = facts.problem;
            out["images"].push_back(image);
        }
        out["sprites"] = nlohmann::ordered_json::array();
        for (const auto& sprite : movie->sprites()) {
            out["sprites"].push_back({{"imageKey", sprite.imagekey()},
                                      {"frames", sprite.frames_size()},
                                      {"imageFound", movie->images().contains(sprite.imagekey())}});
        }
        out["audios"] = nlohmann::ordered_json::array();
        for (const auto& audio : movie->audios()) {
            out["audios"].push_back({{"audioKey", audio.audiokey()}, {"startFrame", audio.startframe()},
                                     {"endFrame", audio.endframe()}, {"startTime", audio.starttime()},
                                     {"totalTime", audio.totaltime()}});
        }
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    }

    std::string text;
    text += "file: " + opts.file + "\n";
    text += "version: " + (movie->version().empty() ? std::string("(none)") : movie->version()) + "\n";
    text += "view box: " + Number(params.viewboxwidth()) + " x " + Number(params.viewboxheight()) + "\n";
    text += fmt::format("fps: {}\nframes: {}\n", params.fps(), params.frames());
    text += fmt::format("images: {}\n", images.size());
    for (const auto& [key, facts] : images) {
        text += fmt::format("  {}: {}", key, facts.format);
        if (facts.problem.empty())
            text += fmt::format(" {}x{}\n", facts.width, facts.height);
        else
            text += " (" + facts.problem + ")\n";
    }
    text += fmt::format("sprites: {}\n", movie->sprites_size());
    for (const auto& sprite : movie->sprites()) {
        // A sprite "star" with one frame and no matching image prints as "  star: 1 frame (no such
        // image)".
        text += fmt::format("  {}: {} frame{}{}\n", sprite.imagekey(), sprite.frames_size(),
                            sprite.frames_size() == 1 ? "" : "s",
                            movie->images().contains(sprite.imagekey()) ? "" : " (no such image)");
    }
    text += fmt::format("audios: {}\n", movie->audios_size());
    for (const auto& audio : movie->audios()) {
        text += fmt::format("  {}: frames {}-{}, start {} ms, total {} ms\n", audio.audiokey(), audio.startframe(),
                            audio.endframe(), audio.starttime(), audio.totaltime());
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace

std::function<int()> AddSvgaInfoTool(CLI::App& parent) {
    // CLI11 keeps references to these fields and fills them in after this function has returned.
    // The returned closure owns them, so it has to outlive the parsing.
    auto opts = std::make_shared<InfoOptions>();
    auto* cmd = parent.add_subcommand("info",
                                      "Print what a movie holds: version, view box, fps, frames, images (key,\n"
                                      "format, pixel size), sprites with their frame counts, audios.");
    cmd->add_option("FILE", opts->file, "The .svga file")->required();
    cmd->add_flag("--json", opts->json, "Print one JSON object instead of text");
    AddSvgaCapOption(*cmd, opts->maxInflated);
    AddSvgaBudgetOptions(*cmd, opts->budget);
    return [opts] { return RunInfo(*opts); };
}

std::function<int()> AddSvgaCommand(CLI::App& parent) {
    auto* svga = parent.add_subcommand("svga", "Tools for SVGA movies (ardel svga TOOL --help)");
    svga->require_subcommand(1);
    // Every tool, in the order `ardel svga --help` lists them.
    constexpr AddCommand kTools[] = {AddSvgaInfoTool, AddSvgaRenderTool, AddSvgaEncodeTool};
    auto runners = std::make_shared<std::vector<std::pair<CLI::App*, std::function<int()>>>>();
    for (AddCommand add : kTools) {
        // With an empty filter this lists every subcommand; the overload without arguments would
        // list only the parsed ones.
        auto before = svga->get_subcommands({});
        auto run = add(*svga);
        for (auto* sub : svga->get_subcommands({})) {
            // A tool's add function returns only its runner, so its subcommand is found as the one
            // that was not there before. The search stops at the first, since `run` has been moved
            // from by then.
            if (std::find(before.begin(), before.end(), sub) == before.end()) {
                runners->emplace_back(sub, std::move(run));
                break;
            }
        }
    }
    return [runners] {
        for (auto& [sub, run] : *runners) {
            if (sub->parsed()) return run();
        }
        throw UsageError("give an svga tool (ardel svga --help lists them)");
    };
}

void AddSvgaCapOption(CLI::App& sub, std::string& value) {
    sub.add_option("--max-inflated-bytes", value,
                   "Refuse movies that inflate to more than N bytes (default " +
                       std::to_string(SvgaReader::kDefaultMaxInflatedBytes) + ")")
        ->type_name("N");
}

void ApplySvgaCap(const std::string& value) {
    if (value.empty()) return;
    std::size_t used = 0;
    unsigned long long bytes = 0;
    try {
        // stoull accepts a minus sign and wraps, turning "-1" into 18446744073709551615. Skipping
        // the call leaves `used` at 0, which the check below refuses.
        if (!value.starts_with('-')) bytes = std::stoull(value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoull stops at the first character that is no digit: "12k" gives used = 2 against a size of
    // 3 and is refused.
    if (used == 0 || used != value.size()) {
        throw UsageError("--max-inflated-bytes must be a whole number, not '" + value + "'");
    }
    try {
        SvgaReader::SetMaxInflatedBytes(static_cast<std::size_t>(bytes));
    } catch (const std::invalid_argument& e) {
        throw UsageError(std::string("--max-inflated-bytes: ") + e.what());
    }
}

}  // namespace ardel::app
