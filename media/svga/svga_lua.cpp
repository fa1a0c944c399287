// Script bindings of the movie format: the reader's inflate and the schema,
// so a script can read a movie's records with the "pb" module:
//   local pb = require("pb")
//   pb.load(CS.Svga.SvgaReflection.Descriptor())
//   local movie = pb.decode("com.opensource.svga.MovieEntity", CS.Svga.SvgaReader.Inflate(bytes))
// A damaged file raises the reader's error.
#include <cmath>
#include <stdexcept>

#include "bridge/binding.h"
#include "engine/base/application.h"
#include "media/svga/svga_reader.h"

namespace ardel {

namespace {
struct SvgaReaderStatics {};
struct SvgaReflectionStatics {};

// A setter of one of the movie budget's limits, as the other decode limits take them.
auto LimitSetter(const char* name, std::int64_t SvgaLimits::*field) {
    return [name, field](double value) {
        if (!(value >= 1 && value <= 9007199254740992.0) || value != std::floor(value)) {
            throw std::invalid_argument(std::string(name) + " must be a whole number of 1 or more");
        }
        SvgaLimits limits = SvgaReader::Limits();
        limits.*field = static_cast<std::int64_t>(value);
        SvgaReader::SetLimits(limits);
    };
}
}  // namespace

void RegisterSvgaFormatBindings() {
    lua::Class<SvgaReaderStatics>("Svga.SvgaReader")
        .Static("Inflate", [](const std::string& file) { return SvgaReader::Inflate(file); })
        .Params("file")
        .Static("MaxInflatedBytes", [] { return static_cast<double>(SvgaReader::MaxInflatedBytes()); });
    // The movie budget (process-wide, from then on), beside the other decode limits.
    lua::Class<engine::Application>::Extend()
        .StaticProperty("maxSvgaPixels", [] { return static_cast<double>(SvgaReader::Limits().maxPixels); },
                        LimitSetter("maxSvgaPixels", &SvgaLimits::maxPixels))
        .StaticProperty("maxSvgaSprites", [] { return static_cast<double>(SvgaReader::Limits().maxSprites); },
                        LimitSetter("maxSvgaSprites", &SvgaLimits::maxSprites))
        .StaticProperty("maxSvgaFrameWork", [] { return static_cast<double>(SvgaReader::Limits().maxFrameWork); },
                        LimitSetter("maxSvgaFrameWork", &SvgaLimits::maxFrameWork));
    // The schema as a serialized FileDescriptorSet, what pb.load takes.
    lua::Class<SvgaReflectionStatics>("Svga.SvgaReflection").Static("Descriptor", [] {
        return SvgaReflection::DescriptorSetBytes();
    });
}

}  // namespace ardel
