#include "media/svga/svga_reader.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

namespace ardel {

namespace {

std::atomic<std::size_t> s_maxInflatedBytes{SvgaReader::kDefaultMaxInflatedBytes};
std::atomic<std::int64_t> s_maxPixels{SvgaLimits{}.maxPixels};
std::atomic<std::int64_t> s_maxSprites{SvgaLimits{}.maxSprites};
std::atomic<std::int64_t> s_maxFrameWork{SvgaLimits{}.maxFrameWork};

using google::protobuf::io::CodedInputStream;
using google::protobuf::internal::WireFormatLite;

// Field numbers of the records counted before parsing.
constexpr int kMovieSprites = 4, kSpriteFrames = 2, kFrameShapes = 5;

struct WireCounts {
    std::int64_t sprites = 0, records = 0;  // records: frames and their shapes
};

// Walks the fields of the message the stream is limited to, calling `nested`
// for each length-delimited field numbered `field` inside its own limit.
// False for bytes that are no message (the parse says why).
template <class F>
bool EachField(CodedInputStream& in, int field, F&& nested) {
    for (;;) {
        const std::uint32_t tag = in.ReadTag();
        if (tag == 0) return true;  // the end, or bytes the parse will refuse
        if (WireFormatLite::GetTagFieldNumber(tag) == field &&
            WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
            std::uint32_t length = 0;
            if (!in.ReadVarint32(&length)) return false;
            const auto limit = in.PushLimit(static_cast<int>(std::min<std::uint32_t>(length, INT_MAX)));
            if (!nested(in)) return false;
            if (!in.Skip(in.BytesUntilLimit())) return false;
            in.PopLimit(limit);
        } else if (!WireFormatLite::SkipField(&in, tag)) {
            return false;
        }
    }
}

// The records of a movie, counted on the wire; stops once over the limits.
WireCounts CountOnWire(std::string_view inflated, const SvgaLimits& limits) {
    WireCounts n;
    CodedInputStream in(reinterpret_cast<const std::uint8_t*>(inflated.data()), static_cast<int>(inflated.size()));
    auto over = [&] { return n.sprites > limits.maxSprites || n.records > limits.maxFrameWork; };
    EachField(in, kMovieSprites, [&](CodedInputStream& sprite) {
        ++n.sprites;
        return !over() && EachField(sprite, kSpriteFrames, [&](CodedInputStream& frame) {
            ++n.records;
            return !over() && EachField(frame, kFrameShapes, [&](CodedInputStream&) {
                ++n.records;
                return !over();
            });
        });
    });
    return n;
}

// Width x height a PNG's header declares; 0 for other bytes.
std::int64_t DeclaredPngPixels(std::string_view bytes) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 || bytes.substr(12, 4) != "IHDR") return 0;
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return static_cast<std::int64_t>(std::min<std::uint32_t>(v, 0x7fffffff));  // a PNG's range
    };
    return be32(16) * be32(20);
}

std::string Count(std::int64_t n) { return std::to_string(n); }

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* Decompressor() {
    // One per thread: allocating it costs more than inflating a small movie.
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(libdeflate_alloc_decompressor());
    if (!d) throw SvgaError("out of memory for the SVGA inflater");
    return d.get();
}

}  // namespace

void SvgaReader::SetMaxInflatedBytes(std::size_t bytes) {
    // The runtime parses at most INT_MAX bytes.
    if (bytes == 0 || bytes > static_cast<std::size_t>(INT_MAX)) {
        throw std::invalid_argument("the inflated size cap must be between 1 and " + std::to_string(INT_MAX) +
                                    " bytes");
    }
    s_maxInflatedBytes = bytes;
}

std::size_t SvgaReader::MaxInflatedBytes() { return s_maxInflatedBytes; }

void SvgaReader::SetLimits(const SvgaLimits& limits) {
    if (limits.maxPixels < 1 || limits.maxSprites < 1 || limits.maxFrameWork < 1) {
        throw std::invalid_argument("the SVGA limits must be 1 or more");
    }
    s_maxPixels = limits.maxPixels;
    s_maxSprites = limits.maxSprites;
    s_maxFrameWork = limits.maxFrameWork;
}

SvgaLimits SvgaReader::Limits() { return SvgaLimits{s_maxPixels, s_maxSprites, s_maxFrameWork}; }

void SvgaReader::CountPixels(std::int64_t& total, std::int64_t pixels) {
    const std::int64_t limit = s_maxPixels;
    total += std::max<std::int64_t>(pixels, 0);
    if (total > limit) {
        throw SvgaError("the SVGA movie's images hold more than " + Count(limit) + " pixels (the limit maxSvgaPixels)");
    }
}

void SvgaReader::InflateInto(std::string_view file, std::string& out) {
    if (file.size() < 2) throw SvgaError("the SVGA file is too short to hold a movie");
    const std::string_view deflate = file.substr(2);
    const std::size_t cap = MaxInflatedBytes();
    // The inflated size is stored nowhere: start from a guess (or the
    // buffer's own capacity when it is reused) and grow until it fits.
    std::size_t size = std::max<std::size_t>({out.capacity(), deflate.size() * 4, 4096});
    size = std::min(size, cap);
    libdeflate_decompressor* d = Decompressor();
    for (;;) {
        out.resize(size);
        std::size_t usedIn = 0, usedOut = 0;
        const libdeflate_result result = libdeflate_deflate_decompress_ex(
            d, deflate.data(), deflate.size(), out.data(), out.size(), &usedIn, &usedOut);
        if (result == LIBDEFLATE_SUCCESS) {
            // What follows the final block (the Adler-32 trailer) is not read.
            if (usedIn == 0 || usedIn > deflate.size() || usedOut > out.size()) {
                throw SvgaError("invalid DEFLATE data in the SVGA file");
            }
            out.resize(usedOut);
            return;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE) {
            out.clear();
            throw SvgaError("invalid DEFLATE data in the SVGA file");
        }
        if (size >= cap) {
            out.clear();
            throw SvgaError("the SVGA movie inflates to more than " + std::to_string(cap) + " bytes (the inflated size cap)");
        }
        size = size > cap / 2 ? cap : size * 2;
    }
}

std::string SvgaReader::Inflate(std::string_view file) {
    std::string out;
    InflateInto(file, out);
    return out;
}

std::unique_ptr<Svga::MovieEntity> SvgaReader::Parse(std::string_view inflated) {
    const SvgaLimits limits = Limits();
    auto movie = std::make_unique<Svga::MovieEntity>();
    if (inflated.size() > static_cast<std::size_t>(INT_MAX)) {
        throw SvgaError("failed to parse the SVGA movie: the inflated bytes are not a valid MovieEntity");
    }
    // Parsed records cost many times their bytes on the wire: counted first.
    const WireCounts n = CountOnWire(inflated, limits);
    if (n.sprites > limits.maxSprites) {
        throw SvgaError("the SVGA movie has more than " + Count(limits.maxSprites) + " sprites (the limit maxSvgaSprites)");
    }
    if (n.records > limits.maxFrameWork) {
        throw SvgaError("the SVGA movie holds more than " + Count(limits.maxFrameWork) +
                        " frame records (the limit maxSvgaFrameWork)");
    }
    if (!movie->ParseFromArray(inflated.data(), static_cast<int>(inflated.size()))) {
        throw SvgaError("failed to parse the SVGA movie: the inflated bytes are not a valid MovieEntity");
    }
    const Svga::MovieParams& params = movie->params();
    if (params.frames() < 0) throw SvgaError("the SVGA movie's frame count " + Count(params.frames()) + " is negative");
    const std::int64_t drawn = static_cast<std::int64_t>(params.frames()) * std::max(movie->sprites_size(), 1);
    if (drawn > limits.maxFrameWork) {
        throw SvgaError("the SVGA movie's " + Count(params.frames()) + " frames x " + Count(movie->sprites_size()) +
                        " sprites are more than " + Count(limits.maxFrameWork) + " (the limit maxSvgaFrameWork)");
    }
    const float w = params.viewboxwidth(), h = params.viewboxheight();
    if (!(std::isfinite(w) && std::isfinite(h) && w >= 0 && h >= 0)) {
        throw SvgaError("the SVGA movie's view box " + std::to_string(w) + "x" + std::to_string(h) + " is not a size");
    }
    // What the PNG headers declare, before anything is decoded.
    std::int64_t pixels = 0;
    for (const auto& [key, bytes] : movie->images()) CountPixels(pixels, DeclaredPngPixels(bytes));
    return movie;
}

std::unique_ptr<Svga::MovieEntity> SvgaReader::Read(std::string_view file) {
    thread_local std::string buffer;
    InflateInto(file, buffer);
    auto movie = Parse(buffer);
    // A large movie's buffer is not kept for the thread's lifetime.
    if (buffer.capacity() > 16u * 1024 * 1024) std::string().swap(buffer);
    return movie;
}

std::unique_ptr<Svga::MovieEntity> SvgaReader::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SvgaError("cannot open '" + path + "'");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw SvgaError("cannot read '" + path + "'");
    return Read(bytes.view());
}

}  // namespace ardel
