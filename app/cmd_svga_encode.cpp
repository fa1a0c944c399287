// ardel svga encode MOVIE.txtpb OUT.svga: builds a movie file from its text
// form (a MovieEntity in protobuf text format), taking the images the text
// leaves out from a folder of KEY.png files.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/svga_command.h"
#include "engine/base/atomic_file.h"
#include "engine/base/blob.h"
#include "media/svga/svga_writer.h"

namespace ardel::app {
namespace {
namespace fs = std::filesystem;

struct EncodeOptions {
    std::string in, out, images;
};

int RunEncode(const EncodeOptions& o) {
    const auto read = engine::ReadFileBytes(o.in);
    if (!read) throw UsageError("cannot read '" + o.in + "'");
    const std::string& text = *read;
    std::error_code ec;
    fs::path images = o.images;
    if (images.empty()) {
        // MOVIE.svga.txtpb takes its images from MOVIE/ beside it, as `ardel build` does.
        std::string name = fs::path(o.in).filename().string();
        for (std::string_view ending : {".svga.txtpb", ".txtpb"}) {
            if (name.ends_with(ending)) {
                name.resize(name.size() - ending.size());
                break;
            }
        }
        images = fs::path(o.in).parent_path() / name;
    } else if (!fs::is_directory(images, ec)) {
        throw UsageError("--images: '" + o.images + "' is no folder");
    }
    std::string bytes;
    try {
        bytes = SvgaWriter::Encode(SvgaWriter::ParseText(text, o.in, images));
    } catch (const SvgaError& e) {
        throw UsageError(e.what());
    }
    std::string error;
    if (!engine::WriteFileAtomically(o.out, bytes, &error)) {
        std::fprintf(stderr, "ardel: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", o.out.c_str(), bytes.size());
    return 0;
}

}  // namespace

std::function<int()> AddSvgaEncodeTool(CLI::App& parent) {
    auto opts = std::make_shared<EncodeOptions>();
    auto* cmd = parent.add_subcommand("encode", "Build a movie file from its text form (protobuf text format)");
    cmd->add_option("MOVIE", opts->in, "The movie as text: a MovieEntity in protobuf text format")->required();
    cmd->add_option("OUT", opts->out, "The .svga file to write")->required();
    cmd->add_option("--images", opts->images,
                    "Folder whose KEY.png / KEY.jpg files become the images the text leaves out "
                    "(default: the folder beside MOVIE named after it, when there is one)")
        ->type_name("DIR");
    return [opts] { return RunEncode(*opts); };
}
}  // namespace ardel::app
