// PNG and JPEG decoding, with limits small enough that a forged header is
// refused rather than allocated.
#include "engine/assets/image_codec.h"
#include "fuzz/fuzz_support.h"

using namespace ardel::engine::codec;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DecodeLimits limits;
    limits.maxPixels = 4096 * 4096;
    SetDecodeLimits(limits);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    auto img = DecodeImage(ardel::fuzz::View(data, size), 16384, &why);
    if (!img) {
        if (why.empty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    if (img->width <= 0 || img->height <= 0 ||
        img->rgba.size() != static_cast<std::size_t>(img->width) * static_cast<std::size_t>(img->height) * 4)
        __builtin_trap();
    // What was decoded encodes and decodes again to the same pixels.
    if (img->rgba.size() <= 256 * 256 * 4) {
        auto again = DecodeImage(EncodePNG(img->width, img->height, img->rgba.data()), 16384);
        if (!again || again->rgba != img->rgba) __builtin_trap();
    }
    return 0;
}
