#include "media/svga/svga_reader.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <fstream>
#include <sstream>

namespace ardel {

namespace {

std::atomic<std::size_t> s_maxInflatedBytes{SvgaReader::kDefaultMaxInflatedBytes};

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
    auto movie = std::make_unique<Svga::MovieEntity>();
    if (inflated.size() > static_cast<std::size_t>(INT_MAX) ||
        !movie->ParseFromArray(inflated.data(), static_cast<int>(inflated.size()))) {
        throw SvgaError("failed to parse the SVGA movie: the inflated bytes are not a valid MovieEntity");
    }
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
