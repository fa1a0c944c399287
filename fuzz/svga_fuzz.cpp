// SVGA movies: arbitrary bytes read as a movie file (header skipped,
// inflated under a small cap, parsed). A failure must be an SvgaError; a
// movie that parsed writes back to bytes that parse to the same record.
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/util/field_comparator.h>
#include <google/protobuf/util/message_differencer.h>

#include "fuzz/fuzz_support.h"
#include "media/svga/svga_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Small enough that a bomb is refused quickly, large enough for real movies.
    ardel::SvgaReader::SetMaxInflatedBytes(16u * 1024 * 1024);
    // The runtime logs every text field that is not UTF-8 before failing.
    google::protobuf::SetLogHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<Svga::MovieEntity> movie;
    try {
        movie = ardel::SvgaReader::Read(ardel::fuzz::View(data, size));
    } catch (const ardel::SvgaError&) {
        return 0;
    }
    std::size_t frames = 0;
    for (const auto& sprite : movie->sprites()) {
        for (const auto& frame : sprite.frames()) frames += frame.has_transform() ? 1 : 0;
    }
    (void)frames;
    Svga::MovieEntity again;
    if (!again.ParseFromString(movie->SerializeAsString())) __builtin_trap();
    // A NaN float (a movie may hold one) must count as equal to itself here.
    google::protobuf::util::DefaultFieldComparator floats;
    floats.set_treat_nan_as_equal(true);
    google::protobuf::util::MessageDifferencer same;
    same.set_field_comparator(&floats);
    if (!same.Compare(*movie, again)) __builtin_trap();
    return 0;
}
