/*
 * Decodes an in-memory GIF into a list of full-screen textures with delays and a loop count.
 * Decode walks the file's records in order: extensions set up the loop count and the control block
 * for the next image, and each image is drawn onto one canvas that carries over from frame to
 * frame. After each image the canvas is copied or scaled into a texture, and only then is the
 * frame's disposal applied. Size and pixel limits, shared by the whole program, are checked before
 * the matching memory is filled. Errors travel as exceptions inside and leave DecodeGif as an
 * empty result with a reason, which DecodeGifTask turns into a callback with null frames.
 */
#include "engine/assets/gif_codec.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/base/log.h"

namespace ardel::engine {

namespace {

// Built on first use. Decode copies maxPixels out of it near its start, so a changed limit applies
// to later decodes.
GifLimits& Limits() {
    static GifLimits limits;
    return limits;
}

// A view, not a copy: the bytes must stay alive while giflib reads. pos never passes bytes.size(),
// which keeps the subtraction in ReadMemory from wrapping around.
struct MemoryInput {
    std::string_view bytes;
    std::size_t pos = 0;
};

// giflib's read callback. Near the end it gives fewer bytes than wanted, then 0, which giflib
// reports as a read error; Decode then looks at pos to tell a cut file from a damaged one.
int ReadMemory(GifFileType* gif, GifByteType* out, int wanted) {
    auto* in = static_cast<MemoryInput*>(gif->UserData);
    if (wanted <= 0) return 0;
    const std::size_t n = std::min(static_cast<std::size_t>(wanted), in->bytes.size() - in->pos);
    std::memcpy(out, in->bytes.data() + in->pos, n);
    in->pos += n;
    return static_cast<int>(n);
}

// Closes the handle on every way out of Decode, throws included. The close error is dropped
// because the result is already settled by then.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// A type of its own, so that DecodeGif turns only decoding failures into a reason and lets
// unrelated exceptions through.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// GifErrorString gives null for a code it does not know; the message is then `what` alone.
[[noreturn]] void Fail(const std::string& what, int code) {
    const char* text = GifErrorString(code);
    throw DecodeError(what + (text ? std::string(": ") + text : std::string()));
}

// Area average for Bilinear, nearest texel for Point: a downscale only.
std::vector<std::uint8_t> Scale(const std::vector<std::uint8_t>& src, int sw, int sh, int dw, int dh, FilterMode mode) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh) * 4);
    for (int y = 0; y < dh; ++y) {
        // Each output row covers source rows y0 up to but not including y1. With sh = 5 and dh =
        // 2, row 0 covers 0-1 and row 1 covers 2-4. The product is 64-bit so large sides cannot
        // overflow it.
        const int y0 = static_cast<int>(static_cast<std::int64_t>(y) * sh / dh);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * sh / dh));
        for (int x = 0; x < dw; ++x) {
            const int x0 = static_cast<int>(static_cast<std::int64_t>(x) * sw / dw);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * sw / dw));
            std::uint8_t* d = &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(dw) + static_cast<std::size_t>(x)) * 4];
            // Takes the texel in the middle of the covered block: rows 2-4 (y0 = 2, y1 = 5) give
            // row 3.
            if (mode == FilterMode::Point) {
                const std::uint8_t* s = &src[(static_cast<std::size_t>((y0 + y1) / 2) * static_cast<std::size_t>(sw) +
                                              static_cast<std::size_t>((x0 + x1) / 2)) * 4];
                std::memcpy(d, s, 4);
                continue;
            }
            // Colour weighted by alpha, so transparent texels do not darken edges.
            std::uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* s = &src[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(sx)) * 4];
                    r += static_cast<std::uint64_t>(s[0]) * s[3];
                    g += static_cast<std::uint64_t>(s[1]) * s[3];
                    b += static_cast<std::uint64_t>(s[2]) * s[3];
                    a += s[3];
                    ++n;
                }
            }
            // Adding half the divisor rounds to nearest. One opaque red texel and one transparent
            // texel give red 255 with alpha (255 + 1) / 2 = 128: half as opaque, but still full
            // red.
            if (a > 0) {
                d[0] = static_cast<std::uint8_t>((r + a / 2) / a);
                d[1] = static_cast<std::uint8_t>((g + a / 2) / a);
                d[2] = static_cast<std::uint8_t>((b + a / 2) / a);
            } else {
                // A block with no alpha has no colour to average, and dividing by a would divide
                // by zero.
                d[0] = d[1] = d[2] = 0;
            }
            d[3] = static_cast<std::uint8_t>((a + n / 2) / n);
        }
    }
    return out;
}

const char* DisposalName(int disposal) {
    switch (disposal) {
        case DISPOSE_DO_NOT: return "keep";
        case DISPOSE_BACKGROUND: return "clear";
        case DISPOSE_PREVIOUS: return "restore";
        default: return "none";
    }
}

GifImage Decode(std::string_view bytes, const GifDecodeOptions& options) {
    MemoryInput input{bytes};
    int error = 0;
    // giflib keeps the pointer to input, so input is declared first and outlives the handle.
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, ReadMemory, &error));
    if (!gif) Fail("not a GIF", error);

    const int sw = gif->SWidth, sh = gif->SHeight;
    if (sw <= 0 || sh <= 0) throw DecodeError("GIF screen has no size");
    int ow = sw, oh = sh;
    // Width only ever shrinks the image, and height follows in proportion: 400x300 at width 100
    // becomes 100x75. The floor of 1 keeps a very flat image from rounding to no rows.
    if (options.width > 0 && options.width < sw) {
        ow = options.width;
        oh = std::max(1, static_cast<int>(std::lround(static_cast<double>(sh) * ow / sw)));
    }
    if (ow > Texture2D::kMaxSize || oh > Texture2D::kMaxSize) {
        throw DecodeError("GIF of " + std::to_string(ow) + "x" + std::to_string(oh) + " is larger than a texture may be");
    }
    const std::int64_t framePixels = static_cast<std::int64_t>(ow) * oh;
    const std::int64_t canvasPixels = static_cast<std::int64_t>(sw) * sh;
    const std::int64_t maxPixels = Limits().maxPixels;
    // The canvas is held at full screen size even when the output is small, so both areas must fit
    // before anything is allocated.
    if (framePixels > maxPixels || canvasPixels > maxPixels) {
        throw DecodeError("GIF of " + std::to_string(sw) + "x" + std::to_string(sh) + " is over the pixel limit of " +
                          std::to_string(maxPixels));
    }

    GifImage out;
    out.fileWidth = sw;
    out.fileHeight = sh;
    out.width = ow;
    out.height = oh;
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(canvasPixels) * 4, 0);
    std::vector<std::uint8_t> saved;
    std::vector<GifPixelType> line;
    // Holds the control data for the next image only; it is put back to these defaults after each
    // frame.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    bool loopSeen = false;
    std::int64_t offScreen = 0;  // pixels of frames outside the screen

    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
            // A file cut after its last whole frame (no trailer) still shows those frames.
            if (!out.frames.empty() && input.pos >= bytes.size()) break;
            Fail("damaged GIF", gif->Error);
        }
        if (record == TERMINATE_RECORD_TYPE) break;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) Fail("damaged GIF extension", gif->Error);
            bool netscape = false;
            // Extension blocks start with their length: block[0] is the count and the data begins
            // at block + 1.
            if (block && code == GRAPHICS_EXT_FUNC_CODE) {
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_ERROR) Fail("damaged GIF frame control", gif->Error);
            } else if (block && code == APPLICATION_EXT_FUNC_CODE) {
                // The length is tested first, so the comparison never reads past a shorter block.
                netscape = block[0] == 11 && (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 ||
                                              std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
            }
            // Every sub-block has to be read up to the null one, whatever the extension, or the
            // next record would be looked for in the middle of this one.
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) Fail("damaged GIF extension", gif->Error);
                // The count is stored low byte first: 44 then 1 gives 44 + 256 = 300. The first
                // loop block wins and later ones are ignored.
                if (netscape && block && block[0] >= 3 && block[1] == 1 && !loopSeen) {
                    out.loopCount = block[2] | (block[3] << 8);
                    loopSeen = true;
                }
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) Fail("damaged GIF frame", gif->Error);
        const GifImageDesc& desc = gif->Image;
        // A frame's own colour table takes precedence over the one shared by the file.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map) throw DecodeError("GIF frame " + std::to_string(out.frames.size()) + " has no colour table");
        if (desc.Width < 0 || desc.Height < 0) throw DecodeError("GIF frame with a negative size");
        // Each frame's own rectangle is decoded in full, wherever it lies: the
        // pixels it holds off the screen count as well, so a huge frame on a
        // tiny screen costs its area, not the screen's.
        const std::int64_t onW = std::max(0, std::min(sw, desc.Left + desc.Width) - std::max(0, desc.Left));
        const std::int64_t onH = std::max(0, std::min(sh, desc.Top + desc.Height) - std::max(0, desc.Top));
        // A 30x20 frame at 5,5 on a 10x10 screen shows 25 pixels and adds 575 here. The sum runs
        // over all frames.
        offScreen += static_cast<std::int64_t>(desc.Width) * desc.Height - onW * onH;
        // Counts this frame too, before its lines are decoded. With 100x100 output and a limit of
        // 50000, five on-screen frames pass and the sixth is refused.
        if (static_cast<std::int64_t>(out.frames.size() + 1) * framePixels + offScreen > maxPixels) {
            throw DecodeError("GIF frames over the pixel limit of " + std::to_string(maxPixels) +
                              (offScreen > 0 ? " (frame " + std::to_string(out.frames.size()) + " is " +
                                                   std::to_string(desc.Width) + "x" + std::to_string(desc.Height) + ")"
                                             : std::string()));
        }

        // Must be taken before drawing, since it is what the canvas returns to once this frame has
        // been shown.
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;
        line.resize(static_cast<std::size_t>(desc.Width));
        // Interlaced rows arrive in four passes. For a height of 10: rows 0, 8, then 4, then 2, 6,
        // then 1, 3, 5, 7, 9.
        static constexpr int kPassStart[] = {0, 4, 2, 1};
        static constexpr int kPassStep[] = {8, 8, 4, 2};
        const int passes = desc.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = desc.Interlace ? kPassStart[pass] : 0;
            const int step = desc.Interlace ? kPassStep[pass] : 1;
            for (int y = start; y < desc.Height; y += step) {
                // Lines are read even when they fall off the screen: the pixel data is one
                // continuous stream, and skipping a read would shift every later row.
                if (desc.Width > 0 && DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
                    Fail("damaged GIF frame data", gif->Error);
                }
                const int cy = desc.Top + y;
                if (cy < 0 || cy >= sh) continue;
                std::uint8_t* row = &canvas[static_cast<std::size_t>(cy) * static_cast<std::size_t>(sw) * 4];
                // Clips the row to the screen. With Left = -3 drawing starts at x = 3, which lands
                // in column 0; a frame wholly to one side leaves an empty range.
                const int x0 = std::max(0, -desc.Left);
                const int x1 = std::min(desc.Width, sw - desc.Left);
                for (int x = x0; x < x1; ++x) {
                    const int index = line[static_cast<std::size_t>(x)];
                    // An index past the colour table draws nothing, as the transparent one does.
                    if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
                    const GifColorType& c = map->Colors[index];
                    std::uint8_t* p = row + static_cast<std::size_t>(desc.Left + x) * 4;
                    p[0] = c.Red;
                    p[1] = c.Green;
                    p[2] = c.Blue;
                    p[3] = 255;
                }
            }
        }

        // Copied rather than moved when unscaled, because the next frame draws on top of this
        // canvas.
        std::vector<std::uint8_t> pixels =
            (ow == sw && oh == sh) ? canvas : Scale(canvas, sw, sh, ow, oh, options.filterMode);
        // Created empty so that Reinitialize can take over the finished pixels without a blank
        // buffer being filled first.
        auto texture = std::make_shared<Texture2D>("gif frame " + std::to_string(out.frames.size()), 0, 0);
        texture->Reinitialize(ow, oh, TextureFormat::RGBA32, std::move(pixels));
        texture->SetFilterMode(options.filterMode);
        texture->SetWrapMode(options.wrapMode);
        const int hundredths = std::max(0, gcb.DelayTime);
        // A delay of 10 becomes 0.1 s, while 0 and 1 are replaced by kGifMinDelay. The file's own
        // number is still kept in delayHundredths, at the same index as the frame.
        const float delay = hundredths < 2 ? kGifMinDelay : static_cast<float>(hundredths) / 100.0f;
        if (options.outputDebugLog) {
            Log::Info("GIF frame " + std::to_string(out.frames.size()) + ": " + std::to_string(desc.Width) + "x" +
                      std::to_string(desc.Height) + " at " + std::to_string(desc.Left) + "," + std::to_string(desc.Top) +
                      ", delay " + std::to_string(hundredths) + "/100 s, disposal " + DisposalName(gcb.DisposalMode));
        }
        out.frames.push_back({std::move(texture), delay});
        out.delayHundredths.push_back(hundredths);

        // Disposal comes after the texture is made, so it affects what the next frame draws on and
        // not this one.
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            // Cleared to transparent: the background colour is not used, as browsers do.
            const int y0 = std::max(0, desc.Top), y1 = std::min(sh, desc.Top + desc.Height);
            const int x0 = std::max(0, desc.Left), x1 = std::min(sw, desc.Left + desc.Width);
            for (int y = y0; y < y1; ++y) {
                if (x1 > x0) {
                    std::memset(&canvas[(static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(x0)) * 4], 0,
                                static_cast<std::size_t>(x1 - x0) * 4);
                }
            }
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            canvas.swap(saved);
        }
        // Without this reset, a frame with no control block would inherit the previous frame's
        // transparent index, delay and disposal.
        gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
    if (out.frames.empty()) throw DecodeError("GIF has no frames");
    return out;
}

}  // namespace

void SetGifLimits(const GifLimits& limits) { Limits() = limits; }
GifLimits GetGifLimits() { return Limits(); }

// whyNot is written only on failure. A failure partway also drops the frames decoded up to then.
std::optional<GifImage> DecodeGif(std::string_view bytes, const GifDecodeOptions& options, std::string* whyNot) {
    try {
        return Decode(bytes, options);
    } catch (const DecodeError& e) {
        if (whyNot) *whyNot = e.what();
    } catch (const std::bad_alloc&) {
        if (whyNot) *whyNot = "out of memory decoding GIF";
    }
    return std::nullopt;
}

// Takes bytes and options by value, so the coroutine owns them however long it waits to run. It
// has no suspension point of its own between decoding and the callback.
FrameTask DecodeGifTask(std::string bytes, GifDecodeOptions options, GifDecoded done) {
    std::string why;
    auto gif = DecodeGif(bytes, options, &why);
    if (!gif) {
        // The callback is not told the reason, so this log line is the one place it appears.
        if (options.outputDebugLog) Log::Warning("GIF decode failed: " + why);
        if (done) done(nullptr, 0, 0, 0);
        co_return;
    }
    // The frames belong to the local gif and go away when the coroutine ends; a callback that
    // wants them later has to copy or move them out.
    if (done) done(&gif->frames, gif->loopCount, gif->width, gif->height);
}

}  // namespace ardel::engine
