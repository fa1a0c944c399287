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

// The decode budget of one movie, so that a few hundred bytes cannot ask
// for gigabytes: the decoded pixels of all its images together, its sprites
// (each a layer of scene objects), and its frame work (frame records held,
// and frames x sprites drawn when it plays). Process-wide.
struct SvgaLimits {
    std::int64_t maxPixels = 64ll * 1024 * 1024;  // 256 MiB of RGBA
    std::int64_t maxSprites = 4096;
    std::int64_t maxFrameWork = 1024ll * 1024;
};

class SvgaReader {
public:
    // Throws std::invalid_argument for a limit below 1.
    static void SetLimits(const SvgaLimits& limits);
    static SvgaLimits Limits();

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
    // with the runtime's parse error, or naming the limit a movie is over:
    // sprites and frame records are counted on the wire before anything is
    // parsed, then the params (a frame count of 0 or more whose frames x
    // sprites fits the frame work; a view box of finite sizes of 0 or more)
    // and the pixel sizes the PNG images declare.
    static std::unique_ptr<Svga::MovieEntity> Parse(std::string_view inflated);
    // Counts decoded pixels against the movie's budget: adds `pixels` to
    // `total` and throws SvgaError once it is over maxPixels.
    static void CountPixels(std::int64_t& total, std::int64_t pixels);
    // All three steps.
    static std::unique_ptr<Svga::MovieEntity> Read(std::string_view file);
    static std::unique_ptr<Svga::MovieEntity> ReadFile(const std::string& path);
};

}  // namespace ardel
