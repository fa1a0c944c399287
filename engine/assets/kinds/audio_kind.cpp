#include "engine/assets/image_codec.h"
#include "engine/assets/kinds/builtin_kinds.h"
#include "engine/assets/kinds/kind_support.h"
#include "engine/assets/wav_codec.h"

namespace ardel::engine {

std::shared_ptr<AudioClip> DecodeAudio(std::string name, std::string_view bytes, std::string_view source) {
    std::optional<codec::Samples> s;
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "OggS") {
        std::string why;
        s = codec::DecodeVorbis(bytes, &why);
        if (!s) kinds::Fail(source, "not an OGG Vorbis stream this engine decodes: " + why);
    } else {
        if (!codec::IsWav(bytes)) kinds::Fail(source, "not a WAV or OGG file");
        std::string why;
        s = codec::DecodeWav(bytes, &why);
        if (!s) kinds::Fail(source, why);
    }
    // One check for every way a clip is read (files, bundles, downloads,
    // WavUtility.ToAudioClip), the same the WAV encoder makes.
    if (std::string why = codec::ClipFormatProblem(s->channels, s->frequency); !why.empty()) kinds::Fail(source, why);
    return std::make_shared<AudioClip>(std::move(name), s->channels, s->frequency, std::move(s->data));
}

namespace kinds {

namespace {
std::shared_ptr<Asset> Decode(std::string name, std::string_view bytes, const AssetResolver&, std::string_view source) {
    return DecodeAudio(std::move(name), bytes, source);
}
}  // namespace

AssetKindInfo AudioKind() { return {AssetKind::AudioClip, "audio", {{".wav"}, {".ogg"}}, Decode}; }

}  // namespace kinds

}  // namespace ardel::engine
