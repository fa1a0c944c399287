// ardel svga render: a movie's frames drawn the way the player draws them
// (its layers through the frame renderer, on a screen the size of the view
// box), so an artist can check a movie without the app.
//   ardel svga render FILE --frame N OUT.png
//   ardel svga render FILE --frames A-B DIR/     one PNG a frame, DIR/frame_NNNN.png
//   ardel svga render FILE --sheet OUT.png       every frame on one contact sheet
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "app/command.h"
#include "app/decode_limit_options.h"
#include "app/svga_command.h"
#include "engine/base/blob.h"
#include "media/svga/svga_reader.h"
#include "media/svga/svga_snapshot.h"

namespace ardel::app {
namespace {

namespace fs = std::filesystem;

// Draws frames of a movie into PNG files in one of three modes: a single frame, a range into a
// folder, or all frames on one sheet. Render checks the combination of options, applies the
// limits, loads the file into a snapshot and then follows the chosen mode. Option errors that need
// no movie are found before the file is read, and frame numbers are checked against the snapshot
// before drawing. Bad input throws UsageError, while failed output throws runtime_error.
struct RenderOptions {
    std::string file;
    std::string out;
    // -1 means not given; the check on --frame refuses negative numbers, so a user cannot enter
    // it.
    int frame = -1;
    std::string frames;
    std::string sheet;
    int columns = 0;
    std::string maxInflated;
    DecodeLimitOptions budget;
};

std::string ReadAll(const std::string& path) {
    auto bytes = engine::ReadFileBytes(path);
    if (!bytes) throw UsageError("cannot read '" + path + "'");
    // `*bytes` is not a plain local variable, so without the explicit move the whole file would be
    // copied.
    return std::move(*bytes);
}

void Write(const engine::render::Image& image, const std::string& path) {
    std::string why;
    if (!image.WritePNG(path, &why)) throw std::runtime_error(why);
}

void CheckFrame(const svga::SvgaSnapshot& snap, int frame) {
    const long long count = snap.frameCount();
    // A movie with 30 frames accepts 0 to 29; 30 is already outside.
    if (frame < 0 || frame >= count) {
        throw UsageError("frame " + std::to_string(frame) + " is not in the movie (it has " + std::to_string(count) +
                         " frames, 0-" + std::to_string(count - 1) + ")");
    }
}

int Render(const RenderOptions& o) {
    // Each mode given adds 1, so none gives 0 and --frame 3 with --sheet gives 2. Frame 0 counts
    // as given.
    const int modes = (o.frame >= 0) + !o.frames.empty() + !o.sheet.empty();
    if (modes != 1) throw UsageError("give one of --frame N OUT.png, --frames A-B DIR/ or --sheet OUT.png");
    if (o.sheet.empty() && o.out.empty()) throw UsageError("give the output (a PNG file for --frame, a folder for --frames)");
    if (!o.sheet.empty() && !o.out.empty()) throw UsageError("--sheet takes its output file itself; '" + o.out + "' is extra");
    ApplySvgaCap(o.maxInflated);
    ApplySvgaBudget(o.budget);
    const std::string bytes = ReadAll(o.file);
    // Held by pointer so that only the loading sits inside the try block while the snapshot lives
    // on after it.
    std::unique_ptr<svga::SvgaSnapshot> loaded;
    try {
        loaded = std::make_unique<svga::SvgaSnapshot>(bytes);
    } catch (const SvgaError& e) {
        throw UsageError(o.file + ": " + e.what());
    }
    svga::SvgaSnapshot& snap = *loaded;
    if (o.frame >= 0) {
        CheckFrame(snap, o.frame);
        Write(snap.Render(o.frame), o.out);
        std::printf("%s: frame %d, %dx%d\n", o.out.c_str(), o.frame, snap.width(), snap.height());
        return 0;
    }
    if (!o.frames.empty()) {
        std::smatch m;
        // The whole text must match, so "3-5x" fails. Nine digits at most keep both numbers within
        // an int, and stoi cannot overflow.
        if (!std::regex_match(o.frames, m, std::regex(R"((\d{1,9})-(\d{1,9}))"))) {
            throw UsageError("--frames takes a range A-B of frame numbers, not '" + o.frames + "'");
        }
        const int a = std::stoi(m[1]), b = std::stoi(m[2]);
        if (b < a) throw UsageError("--frames " + o.frames + ": the range is empty");
        // Both ends are checked before the folder is made, so a range outside the movie leaves
        // nothing on disk.
        CheckFrame(snap, a);
        CheckFrame(snap, b);
        std::error_code ec;
        fs::create_directories(o.out, ec);
        // The outcome is tested instead of `ec`, so a folder that already exists is fine.
        if (!fs::is_directory(o.out)) throw std::runtime_error("cannot make the folder '" + o.out + "'");
        for (int i = a; i <= b; ++i) {
            char name[32];
            // The number is the movie's own, not the place in the range: 10-12 starts at
            // frame_0010.png. Four digits is a minimum, and even nine fit the buffer.
            std::snprintf(name, sizeof name, "frame_%04d.png", i);
            Write(snap.Render(i), (fs::path(o.out) / name).string());
        }
        std::printf("%s: frames %d-%d, %dx%d\n", o.out.c_str(), a, b, snap.width(), snap.height());
        return 0;
    }
    // Without frames the last index passed to Sheet would be -1.
    if (snap.frameCount() <= 0) throw UsageError("the movie has no frames to lay out");
    engine::render::Image sheet;
    try {
        sheet = snap.Sheet(0, snap.frameCount() - 1, o.columns);
    } catch (const std::invalid_argument& e) {
        throw UsageError(o.file + ": " + e.what());
    }
    Write(sheet, o.sheet);
    std::printf("%s: %d frames, %dx%d\n", o.sheet.c_str(), snap.frameCount(), sheet.width(), sheet.height());
    return 0;
}

}  // namespace

std::function<int()> AddSvgaRenderTool(CLI::App& parent) {
    auto opts = std::make_shared<RenderOptions>();
    auto* cmd = parent.add_subcommand("render", "Draw a movie's frames as the player does, into PNG files");
    cmd->add_option("FILE", opts->file, "The .svga file")->required();
    // Not marked as required, because --sheet carries its own output path; Render asks for OUT in
    // the other two modes.
    cmd->add_option("OUT", opts->out, "The PNG file (--frame) or the folder (--frames)");
    cmd->add_option("--frame", opts->frame, "Draw frame N (from 0) into OUT")->check(CLI::NonNegativeNumber);
    cmd->add_option("--frames", opts->frames, "Draw frames A-B into OUT/frame_NNNN.png");
    cmd->add_option("--sheet", opts->sheet, "Lay every frame out on one contact sheet written to this PNG");
    // The default of 0 stands for the automatic layout and cannot be typed, since the check wants
    // a positive number.
    cmd->add_option("--columns", opts->columns, "Frames a row on the sheet (default: about square)")
        ->check(CLI::PositiveNumber);
    AddSvgaCapOption(*cmd, opts->maxInflated);
    AddSvgaBudgetOptions(*cmd, opts->budget);
    return [opts] { return Render(*opts); };
}
}  // namespace ardel::app
