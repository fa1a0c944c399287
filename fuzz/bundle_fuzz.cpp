// Bundle reading: the archive directory, every entry's bytes and the asset
// each decodes to (templates, sprites, atlases, textures, audio, manifests).
#include "engine/assets/asset_bundle.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ardel::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bundle = ardel::engine::AssetBundle::LoadFromMemory(std::string(ardel::fuzz::View(data, size)));
    if (!bundle) return 0;
    for (std::size_t i = 0; i < bundle->GetAllAssetNames().size(); ++i) {
        ardel::fuzz::Expect<ardel::engine::AssetError>([&] { (void)bundle->LoadAsset(i); });
    }
    bundle->Unload(true);
    return 0;
}
