// GIF decoding, with a frame limit small enough that a forged screen size
// or frame count is refused rather than allocated.
#include "engine/assets/gif_codec.h"
#include "fuzz/fuzz_support.h"

using namespace ardel::engine;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetGifLimits({4096 * 4096});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    GifDecodeOptions options;
    // The scaled path too, on a share of the inputs.
    if (size > 0 && data[size - 1] & 1) options.width = 3;
    auto gif = DecodeGif(ardel::fuzz::View(data, size), options, &why);
    if (!gif) {
        if (why.empty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    if (gif->frames.empty() || gif->width <= 0 || gif->height <= 0) __builtin_trap();
    const auto pixels = static_cast<std::size_t>(gif->width) * static_cast<std::size_t>(gif->height) * 4;
    for (const auto& f : gif->frames) {
        if (!f.texture || f.texture->GetRawTextureData().size() != pixels || f.delay < 0.02f)
            __builtin_trap();
    }
    return 0;
}
