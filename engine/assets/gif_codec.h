#pragma once
// GIF decoding (giflib): every frame composed onto the full logical screen,
// with its disposal method and transparent colour, into a texture of its own,
// with its display time and the loop count of the NETSCAPE2.0 block.
//
//   auto gif = DecodeGif(bytes, {}, &why);   // absent, with the reason, for a damaged file
//   for (auto& f : gif->frames) show(f.texture, f.delay);
//
// giflib is used in gif_codec.cpp only. A damaged file is an error, never a
// crash, and a decode is bounded by GifLimits (frames x screen pixels), so
// bytes from a download cannot ask for more memory than a real GIF would.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/tasks/frame_task.h"

namespace ardel::engine {

struct GifLimits {
    // Frames times the pixels of one output frame, summed over the file
    // (the memory of all frame textures is 4 bytes each), plus the pixels
    // frames hold outside the screen (decoded all the same).
    std::int64_t maxPixels = 64ll * 1024 * 1024;
};
// The limits every GIF decode uses from now on (process-wide; main thread).
void SetGifLimits(const GifLimits& limits);
GifLimits GetGifLimits();

// Frame delays below this many seconds (0 and 0.01 in the file) are shown
// for kGifMinDelay instead, as browsers do: such files mean "as fast as
// sensible", not "never show this frame".
inline constexpr float kGifMinDelay = 0.1f;

struct GifFrame {
    std::shared_ptr<Texture2D> texture;
    float delay = 0;  // seconds
};

struct GifDecodeOptions {
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;
    // Frames wider than this are scaled down to it (height in proportion);
    // 0 or less keeps the file's size. GIFs are never scaled up.
    int width = 0;
    // Writes one information line per frame (size, delay, disposal).
    bool outputDebugLog = false;
};

struct GifImage {
    std::vector<GifFrame> frames;
    // The NETSCAPE2.0 block's loop count as it stands (0: without end); 1
    // when the file has no such block (it plays once).
    int loopCount = 1;
    int width = 0, height = 0;  // of the frame textures
    // The file's own size and raw delays, before scaling and the minimum.
    int fileWidth = 0, fileHeight = 0;
    std::vector<int> delayHundredths;
};

// Absent for bytes that are not a GIF, a damaged one, one without frames or
// one over the limits; `whyNot`, when given, receives the reason.
std::optional<GifImage> DecodeGif(std::string_view bytes, const GifDecodeOptions& options, std::string* whyNot = nullptr);

// The decoder as a frame task: decodes, then calls `done` once with the
// frames (null when decoding failed), the loop count, width and height.
using GifDecoded = std::function<void(const std::vector<GifFrame>* frames, int loopCount, int width, int height)>;
FrameTask DecodeGifTask(std::string bytes, GifDecodeOptions options, GifDecoded done);

}  // namespace ardel::engine
