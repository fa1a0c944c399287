// Audio decoding: WAV and OGG Vorbis files as the asset loader reads them.
#include "engine/assets/assets.h"
#include "engine/assets/image_codec.h"
#include "fuzz/fuzz_support.h"

using namespace ardel::engine;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    codec::DecodeLimits limits;
    limits.maxAudioSeconds = 120;
    limits.maxAudioSamples = 16 * 1024 * 1024;
    codec::SetDecodeLimits(limits);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = ardel::fuzz::View(data, size);
    ardel::fuzz::Expect<AssetError>([&] { (void)DecodeAudio("fuzz", bytes, "fuzz.ogg"); });
    // The codec on its own too, so the Vorbis path is reached without the magic.
    std::string why;
    if (!codec::DecodeVorbis(bytes, &why) && why.empty()) __builtin_trap();
    return 0;
}
