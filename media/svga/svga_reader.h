#pragma once
// Reading an SVGA file: two header bytes skipped whatever they are, the rest
// inflated as raw DEFLATE up to the end of the final block (the trailer is
// not read), the result parsed as one MovieEntity.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "media/svga/svga_records.h"

namespace ardel {

// Every failure of reading a movie: too short, bad DEFLATE data, an inflated
// size over the cap, bytes that are no MovieEntity.
struct SvgaError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SvgaReader {
public:
    // The cap on the inflated size of one movie, so that a small file cannot
    // ask for unbounded memory (process-wide; default 256 MiB).
    static constexpr std::size_t kDefaultMaxInflatedBytes = 256u * 1024 * 1024;
    static void SetMaxInflatedBytes(std::size_t bytes);
    static std::size_t MaxInflatedBytes();

    // Step 1 and 2: the inflated content of a file's bytes. Throws SvgaError.
    static std::string Inflate(std::string_view file);
    // The same into `out`, reusing its capacity (the benchmarks and the
    // player's reloads keep one buffer).
    static void InflateInto(std::string_view file, std::string& out);
    // Step 3: the inflated content parsed with proto3 rules. Throws SvgaError
    // with the runtime's parse error.
    static std::unique_ptr<Svga::MovieEntity> Parse(std::string_view inflated);
    // All three steps.
    static std::unique_ptr<Svga::MovieEntity> Read(std::string_view file);
    static std::unique_ptr<Svga::MovieEntity> ReadFile(const std::string& path);
};

}  // namespace ardel
