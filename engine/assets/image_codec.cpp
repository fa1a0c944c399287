#include "engine/assets/image_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <libdeflate.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

namespace ardel::engine::codec {

namespace {

DecodeLimits& Limits() {
    static DecodeLimits limits;
    return limits;
}

void SetReason(std::string* whyNot, std::string text) {
    if (whyNot) *whyNot = std::move(text);
}

bool SizeAllowed(std::uint64_t w, std::uint64_t h, int maxSide, std::string& why) {
    if (w == 0 || h == 0) {
        why = "the image has no pixels";
        return false;
    }
    if (w > static_cast<std::uint64_t>(maxSide) || h > static_cast<std::uint64_t>(maxSide)) {
        why = "the image is " + std::to_string(w) + "x" + std::to_string(h) + ", larger than " +
              std::to_string(maxSide) + " on a side";
        return false;
    }
    const auto maxPixels = static_cast<std::uint64_t>(std::max<std::int64_t>(Limits().maxPixels, 0));
    if (w * h > maxPixels) {
        why = "the image is " + std::to_string(w) + "x" + std::to_string(h) + ", more than " +
              std::to_string(maxPixels) + " pixels";
        return false;
    }
    return true;
}

// ---- PNG ---------------------------------------------------------------------
//
// libpng reports errors by longjmp; the functions that hold the jump buffer
// keep no C++ object of their own alive across it.

struct PngIo {
    const unsigned char* data;
    std::size_t left;
    char message[256];
};

void PngRead(png_structp png, png_bytep out, std::size_t n) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    if (n > io->left) png_error(png, "the data ends early");
    std::memcpy(out, io->data, n);
    io->data += n;
    io->left -= n;
}

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
    std::snprintf(io->message, sizeof io->message, "%s", message ? message : "damaged PNG data");
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// What the header says, and the pixels once `rows` point into img.rgba.
struct PngHeader {
    png_uint_32 width = 0, height = 0;
    int channels = 0;
};

// Step one: the header. Returns false with io.message set.
bool PngBegin(png_structp png, png_infop info, PngHeader& header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &header.width, &header.height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // The channel count the source has, as the asset code has always seen it:
    // a palette with transparency counts as four, grey or RGB with a
    // transparent colour as they are.
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY: header.channels = 1; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: header.channels = 2; break;
        case PNG_COLOR_TYPE_RGB: header.channels = 3; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: header.channels = 4; break;
        case PNG_COLOR_TYPE_PALETTE: header.channels = png_get_valid(png, info, PNG_INFO_tRNS) ? 4 : 3; break;
        default: header.channels = 4; break;
    }
    return true;
}

// Step two, once the size is known to be acceptable: transformations and
// the pixels into the rows.
bool PngFinish(png_structp png, png_infop info, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_expand(png);  // palette to RGB, low bit depths to 8, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(png_get_image_width(png, info)) * 4)
        png_error(png, "unexpected row layout");
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

std::optional<Image> DecodePng(std::string_view bytes, int maxSide, std::string& why) {
    PngIo io{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, &PngError, &PngWarning);
    if (!png) {
        why = "out of memory";
        return std::nullopt;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        why = "out of memory";
        return std::nullopt;
    }
    png_set_read_fn(png, &io, &PngRead);
    png_set_chunk_malloc_max(png, 8u << 20);  // no ancillary chunk needs more

    std::optional<Image> result;
    PngHeader header;
    if (!PngBegin(png, info, header)) {
        why = std::string("damaged PNG: ") + io.message;
    } else if (SizeAllowed(header.width, header.height, maxSide, why)) {
        Image img;
        img.width = static_cast<int>(header.width);
        img.height = static_cast<int>(header.height);
        img.channels = header.channels;
        const std::size_t stride = static_cast<std::size_t>(header.width) * 4;
        img.rgba.resize(stride * header.height);
        std::vector<png_bytep> rows(header.height);
        for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = img.rgba.data() + y * stride;
        if (PngFinish(png, info, rows.data())) {
            result = std::move(img);
        } else {
            why = std::string("damaged PNG: ") + io.message;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

// ---- JPEG --------------------------------------------------------------------

// Progressive files may carry any number of scans, each a pass over the whole
// image; real encoders write about ten.
constexpr int kMaxJpegScans = 256;

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}
void JpegMessage(j_common_ptr, int) {}

void JpegProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->is_decompressor && d->input_scan_number > kMaxJpegScans) {
        auto* err = reinterpret_cast<JpegError*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(err->jump, 1);
    }
}

struct JpegHeader {
    JDIMENSION width = 0, height = 0;
    int channels = 0;
    bool cmyk = false;
};

bool JpegBegin(jpeg_decompress_struct& cinfo, JpegError& err, const unsigned char* data, std::size_t size,
               JpegHeader& header) {
    if (setjmp(err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    header.width = cinfo.image_width;
    header.height = cinfo.image_height;
    header.channels = cinfo.num_components == 1 ? 1 : 3;
    header.cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = header.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    cinfo.dct_method = JDCT_ISLOW;
    return true;
}

bool JpegFinish(jpeg_decompress_struct& cinfo, JpegError& err, std::uint8_t* pixels) {
    if (setjmp(err.jump)) return false;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4) {
        std::snprintf(err.message, sizeof err.message, "unexpected output layout");
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * 4;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + static_cast<std::size_t>(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

std::optional<Image> DecodeJpeg(std::string_view bytes, int maxSide, std::string& why) {
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = &JpegErrorExit;
    err.mgr.emit_message = &JpegMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = &JpegProgress;

    std::optional<Image> result;
    JpegHeader header;
    if (!JpegBegin(cinfo, err, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), header)) {
        why = std::string("damaged JPEG: ") + err.message;
    } else if (SizeAllowed(header.width, header.height, maxSide, why)) {
        cinfo.progress = &progress;
        Image img;
        img.width = static_cast<int>(header.width);
        img.height = static_cast<int>(header.height);
        img.channels = header.channels;
        img.rgba.resize(static_cast<std::size_t>(header.width) * header.height * 4);
        if (JpegFinish(cinfo, err, img.rgba.data())) {
            if (header.cmyk) {
                // Adobe writes CMYK inverted: each ink value is 255 - ink.
                for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
                    const unsigned k = img.rgba[i + 3];
                    for (int c = 0; c < 3; ++c) img.rgba[i + c] = static_cast<std::uint8_t>((img.rgba[i + c] * k + 127) / 255);
                    img.rgba[i + 3] = 255;
                }
            }
            result = std::move(img);
        } else {
            why = std::string("damaged JPEG: ") + err.message;
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return result;
}

bool JpegEncode(jpeg_compress_struct& cinfo, JpegError& err, int width, int height, const std::uint8_t* rgba,
                int quality, unsigned char** out, unsigned long* outSize) {
    if (setjmp(err.jump)) return false;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's API takes non-const rows; it only reads them.
        JSAMPROW row = const_cast<JSAMPROW>(rgba + static_cast<std::size_t>(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

// ---- Vorbis ------------------------------------------------------------------

struct MemoryFile {
    std::string_view bytes;
    std::size_t pos = 0;
};

std::size_t OggRead(void* out, std::size_t size, std::size_t n, void* source) {
    auto* f = static_cast<MemoryFile*>(source);
    if (size == 0) return 0;
    const std::size_t count = std::min(n, (f->bytes.size() - f->pos) / size);
    std::memcpy(out, f->bytes.data() + f->pos, count * size);
    f->pos += count * size;
    return count;
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(f->pos)
                                                                   : static_cast<ogg_int64_t>(f->bytes.size());
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    if (offset < -base || offset > static_cast<ogg_int64_t>(f->bytes.size()) - base) return -1;
    f->pos = static_cast<std::size_t>(base + offset);
    return 0;
}

long OggTell(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->pos); }

std::string VorbisErrorText(int code) {
    switch (code) {
        case OV_EREAD: return "read error";
        case OV_ENOTVORBIS: return "not Vorbis data";
        case OV_EVERSION: return "unsupported Vorbis version";
        case OV_EBADHEADER: return "damaged Vorbis header";
        case OV_EFAULT: return "internal decoder error";
        case OV_EBADLINK: return "damaged link in the stream";
        case OV_EINVAL: return "invalid stream";
        default: return "damaged stream (" + std::to_string(code) + ")";
    }
}

}  // namespace

void SetDecodeLimits(const DecodeLimits& limits) { Limits() = limits; }
DecodeLimits GetDecodeLimits() { return Limits(); }

std::optional<Image> DecodeImage(std::string_view bytes, int maxSide, std::string* whyNot) {
    std::string why;
    std::optional<Image> img;
    if (bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0) {
        img = DecodePng(bytes, maxSide, why);
    } else if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
               static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF) {
        img = DecodeJpeg(bytes, maxSide, why);
    } else {
        why = "not a PNG or JPEG image";
    }
    if (!img) SetReason(whyNot, std::move(why));
    return img;
}

namespace {

void PutU32(std::string& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    out.append(b, 4);
}

void PutChunk(std::string& out, const char* type, const std::uint8_t* data, std::size_t size) {
    PutU32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.append(type, 4);
    if (size) out.append(reinterpret_cast<const char*>(data), size);
    PutU32(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

// libdeflate at this level compresses the filtered frame several times
// faster than zlib at libpng's default, to a size close to it.
constexpr int kPngLevel = 1;

}  // namespace

std::string EncodePNG(int width, int height, const std::uint8_t* rgba) {
    std::string out;
    if (width <= 0 || height <= 0 || width > (1 << 24) || height > (1 << 24)) return out;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const auto rows = static_cast<std::size_t>(height);
    // Every row as "up" (its bytes less the row above's; the first row's
    // stay as they are). Choosing a filter per row by the usual guess made
    // files no smaller on drawn frames and cost more than the compression.
    const std::size_t filteredSize = rows * (stride + 1);
    const std::unique_ptr<std::uint8_t[]> filtered(new std::uint8_t[filteredSize]);
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = rgba + y * stride;
        std::uint8_t* dst = filtered.get() + y * (stride + 1);
        dst[0] = 2;
        if (y == 0) {
            std::memcpy(dst + 1, row, stride);
            continue;
        }
        const std::uint8_t* above = row - stride;
        for (std::size_t i = 0; i < stride; ++i) dst[1 + i] = static_cast<std::uint8_t>(row[i] - above[i]);
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kPngLevel);
    if (!compressor) return out;
    // Neither buffer is zeroed first: every byte is written before it is read.
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, filteredSize);
    const std::unique_ptr<std::uint8_t[]> z(new std::uint8_t[bound]);
    const std::size_t zSize = libdeflate_zlib_compress(compressor, filtered.get(), filteredSize, z.get(), bound);
    libdeflate_free_compressor(compressor);
    if (zSize == 0 || zSize > 0x7fffffffu) return out;

    out.reserve(zSize + 64);
    out.append("\x89PNG\r\n\x1a\n", 8);
    std::uint8_t header[13];
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    const std::uint8_t fields[13] = {static_cast<std::uint8_t>(w >> 24), static_cast<std::uint8_t>(w >> 16),
                                     static_cast<std::uint8_t>(w >> 8),  static_cast<std::uint8_t>(w),
                                     static_cast<std::uint8_t>(h >> 24), static_cast<std::uint8_t>(h >> 16),
                                     static_cast<std::uint8_t>(h >> 8),  static_cast<std::uint8_t>(h),
                                     8, 6, 0, 0, 0};  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    std::memcpy(header, fields, sizeof header);
    PutChunk(out, "IHDR", header, sizeof header);
    PutChunk(out, "IDAT", z.get(), zSize);
    PutChunk(out, "IEND", nullptr, 0);
    return out;
}

std::string EncodeJPG(int width, int height, const std::uint8_t* rgba, int quality) {
    std::string out;
    if (width <= 0 || height <= 0) return out;
    jpeg_compress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = &JpegErrorExit;
    err.mgr.emit_message = &JpegMessage;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (JpegEncode(cinfo, err, width, height, rgba, std::clamp(quality, 1, 100), &buffer, &size))
        out.assign(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

std::optional<Samples> DecodeVorbis(std::string_view bytes, std::string* whyNot) {
    MemoryFile file{bytes};
    OggVorbis_File vf;
    const ov_callbacks callbacks{&OggRead, &OggSeek, nullptr, &OggTell};
    if (int rc = ov_open_callbacks(&file, &vf, nullptr, 0, callbacks); rc != 0) {
        SetReason(whyNot, "not an OGG Vorbis stream: " + VorbisErrorText(rc));
        return std::nullopt;
    }
    struct Closer {
        OggVorbis_File* vf;
        ~Closer() { ov_clear(vf); }
    } closer{&vf};

    const vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels <= 0 || info->rate <= 0 || info->rate > std::numeric_limits<int>::max()) {
        SetReason(whyNot, "damaged Vorbis header: no channels or no sample rate");
        return std::nullopt;
    }
    Samples out;
    out.channels = info->channels;
    out.frequency = static_cast<int>(info->rate);

    const DecodeLimits limits = Limits();
    // The frame limit from the duration and the sample limit, whichever is lower.
    const double bySeconds = std::max(limits.maxAudioSeconds, 0.0) * static_cast<double>(out.frequency);
    const double bySamples = static_cast<double>(std::max<std::int64_t>(limits.maxAudioSamples, 0)) / out.channels;
    const auto maxFrames = static_cast<std::int64_t>(std::min(bySeconds, bySamples));
    auto tooLong = [&] {
        SetReason(whyNot, "the audio is longer than " + std::to_string(limits.maxAudioSeconds) + " s or " +
                              std::to_string(limits.maxAudioSamples) + " samples");
        return std::nullopt;
    };
    if (ogg_int64_t total = ov_pcm_total(&vf, -1); total > maxFrames) return tooLong();
    if (ogg_int64_t total = ov_pcm_total(&vf, -1); total > 0)
        out.data.reserve(static_cast<std::size_t>(total) * static_cast<std::size_t>(out.channels));

    std::int64_t frames = 0;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n == 0) break;
        if (n == OV_HOLE) continue;  // a gap in the pages: the decoder resynchronises
        if (n < 0) {
            SetReason(whyNot, "damaged Vorbis data: " + VorbisErrorText(static_cast<int>(n)));
            return std::nullopt;
        }
        // A chained stream may change its layout; the clip keeps the first one's.
        const vorbis_info* now = ov_info(&vf, section);
        if (!now || now->channels != out.channels || now->rate != info->rate) {
            SetReason(whyNot, "the stream changes its channel count or sample rate");
            return std::nullopt;
        }
        frames += n;
        if (frames > maxFrames) return tooLong();
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < out.channels; ++c) out.data.push_back(pcm[c][i]);
    }
    return out;
}

}  // namespace ardel::engine::codec
