#pragma once
// Writing an SVGA file from a movie described in protobuf text format: the
// content tools' way to keep movies as reviewable text in a repository and
// build the binary the player reads. Images the text leaves out can come
// from a folder of image files named after their keys.
#include <filesystem>
#include <string>
#include <string_view>

#include "media/svga/svga_reader.h"

namespace ardel {

class SvgaWriter {
public:
    // The file bytes of `movie`: its serialized form compressed as a zlib
    // stream (the two header bytes the reader skips, DEFLATE data, the
    // trailer).
    static std::string Encode(const Svga::MovieEntity& movie);

    // Parses `text` as a MovieEntity in text format (`source` names it in
    // errors). When `images` is a folder, each KEY.png or KEY.jpg in it
    // becomes the image of key KEY unless the text gives that image itself.
    // Throws SvgaError with the parser's line and column.
    static Svga::MovieEntity ParseText(std::string_view text, const std::string& source,
                                       const std::filesystem::path& images = {});
};

}  // namespace ardel
