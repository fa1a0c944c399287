// Script bindings of the movie format: the reader's inflate and the schema,
// so a script can read a movie's records with the "pb" module:
//   local pb = require("pb")
//   pb.load(CS.Svga.SvgaReflection.Descriptor())
//   local movie = pb.decode("com.opensource.svga.MovieEntity", CS.Svga.SvgaReader.Inflate(bytes))
// A damaged file raises the reader's error.
#include "bridge/binding.h"
#include "media/svga/svga_reader.h"

namespace ardel {

namespace {
struct SvgaReaderStatics {};
struct SvgaReflectionStatics {};
}  // namespace

void RegisterSvgaFormatBindings() {
    lua::Class<SvgaReaderStatics>("Svga.SvgaReader")
        .Static("Inflate", [](const std::string& file) { return SvgaReader::Inflate(file); })
        .Params("file")
        .Static("MaxInflatedBytes", [] { return static_cast<double>(SvgaReader::MaxInflatedBytes()); });
    // The schema as a serialized FileDescriptorSet, what pb.load takes.
    lua::Class<SvgaReflectionStatics>("Svga.SvgaReflection").Static("Descriptor", [] {
        return SvgaReflection::DescriptorSetBytes();
    });
}

}  // namespace ardel
