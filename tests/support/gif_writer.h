#pragma once
// GIF files for tests and benchmarks, written with giflib's encoder from a
// small description: screen size, global palette, loop block, and frames
// with their place, palette indices, delay, disposal and transparent index.
#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ardel::testsupport {

using Rgb = std::array<std::uint8_t, 3>;

struct GifFrameDesc {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices;  // width * height, row by row from the top
    int delay = 10;                     // hundredths of a second
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent = NO_TRANSPARENT_COLOR;
    bool interlace = false;
    std::vector<Rgb> localPalette;  // empty: the global one
    bool control = true;            // write a graphics control block
};

struct GifDesc {
    int width = 0, height = 0;
    std::vector<Rgb> palette;
    std::optional<int> loop;  // the NETSCAPE2.0 block's count; none: no block
    std::vector<GifFrameDesc> frames;
};

// A frame covering the whole screen in one palette index.
inline GifFrameDesc SolidFrame(const GifDesc& gif, std::uint8_t index, int delay = 10) {
    GifFrameDesc f;
    f.width = gif.width;
    f.height = gif.height;
    f.indices.assign(static_cast<std::size_t>(gif.width) * static_cast<std::size_t>(gif.height), index);
    f.delay = delay;
    return f;
}

namespace detail {
inline int WriteToString(GifFileType* gif, const GifByteType* bytes, int n) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    return n;
}
inline ColorMapObject* MakeMap(const std::vector<Rgb>& palette) {
    int size = 2;
    while (size < static_cast<int>(palette.size())) size *= 2;
    std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i) colours[i] = {palette[i][0], palette[i][1], palette[i][2]};
    return GifMakeMapObject(size, colours.data());
}
inline void Check(int rc, const char* what) {
    if (rc == GIF_ERROR) throw std::runtime_error(std::string("gif writer: ") + what);
}
}  // namespace detail

inline std::string WriteGif(const GifDesc& desc) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, detail::WriteToString, &error);
    if (!gif) throw std::runtime_error("gif writer: EGifOpen failed");
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = desc.palette.empty() ? nullptr : detail::MakeMap(desc.palette);
    detail::Check(EGifPutScreenDesc(gif, desc.width, desc.height, 8, 0, global), "screen");
    if (desc.loop) {
        detail::Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "loop leader");
        detail::Check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "loop name");
        const unsigned char count[3] = {1, static_cast<unsigned char>(*desc.loop & 0xff),
                                        static_cast<unsigned char>((*desc.loop >> 8) & 0xff)};
        detail::Check(EGifPutExtensionBlock(gif, 3, count), "loop count");
        detail::Check(EGifPutExtensionTrailer(gif), "loop trailer");
    }
    for (const auto& f : desc.frames) {
        if (f.control) {
            GraphicsControlBlock gcb{f.disposal, false, f.delay, f.transparent};
            GifByteType ext[4];
            const auto len = EGifGCBToExtension(&gcb, ext);
            detail::Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext), "control");
        }
        ColorMapObject* local = f.localPalette.empty() ? nullptr : detail::MakeMap(f.localPalette);
        detail::Check(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, local), "image");
        if (local) GifFreeMapObject(local);
        std::vector<int> rows;
        if (f.interlace) {
            for (int start : {0, 4, 2, 1}) {
                const int step = start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2;
                for (int y = start; y < f.height; y += step) rows.push_back(y);
            }
        } else {
            for (int y = 0; y < f.height; ++y) rows.push_back(y);
        }
        for (int y : rows) {
            std::vector<GifPixelType> line(f.indices.begin() + static_cast<std::ptrdiff_t>(y) * f.width,
                                           f.indices.begin() + static_cast<std::ptrdiff_t>(y + 1) * f.width);
            detail::Check(EGifPutLine(gif, line.data(), f.width), "line");
        }
    }
    if (global) GifFreeMapObject(global);
    if (EGifCloseFile(gif, &error) == GIF_ERROR) throw std::runtime_error("gif writer: close failed");
    return out;
}

}  // namespace ardel::testsupport
