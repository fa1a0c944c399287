// Scene, template and asset JSON. Selector (byte 0) modulo 8:
//   0  a scene file, loaded and run for three frames;
//   1  a template description, instantiated and run for three frames;
//   2+ an asset of a JSON kind (sprite, atlas, material, clip, controller,
//      font, manifest), decoded on its own.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/base/application.h"
#include "engine/assets/assets.h"
#include "engine/scene/engine.h"
#include "engine/scene/time.h"
#include "fuzz/fuzz_support.h"
#include "script/register.h"

namespace fs = std::filesystem;
using namespace ardel::engine;

namespace {
// Namespace-scope storage lets the exit handler, a captureless lambda, still reach the path; it is
// constructed before the handler is registered, so it is destroyed after the handler has run.
fs::path g_dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ardel::fuzz::QuietLog();
    ardel::RegisterClasses();
    // The process id gives parallel fuzzing processes separate folders, so one never overwrites or
    // removes another's scene file.
    g_dir = fs::temp_directory_path() / ("ardel-fuzz-scene-" + std::to_string(::getpid()));
    fs::create_directories(g_dir / "Scenes");
    fs::create_directories(g_dir / "Resources");
    Application::SetContentPath(g_dir);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = ardel::fuzz::View(data, size);
    const unsigned selector = ardel::fuzz::TakeSelector(bytes) % 8u;
    if (selector >= 2) {
        // Selectors 2 to 7 map to entries 0 to 5, so selector 4 decodes a Material. The table
        // needs exactly six entries to match the modulo above.
        static constexpr AssetKind kKinds[] = {AssetKind::Sprite,        AssetKind::SpriteAtlas,
                                               AssetKind::Material,      AssetKind::AnimationClip,
                                               AssetKind::AnimatorController, AssetKind::Manifest};
        ardel::fuzz::Expect<AssetError>([&] {
            (void)DecodeAsset("fuzz", kKinds[selector - 2], bytes, {}, "fuzz.json");
        });
        return 0;
    }
    // A new engine for each input keeps the objects of one scene out of the next run.
    Engine engine(std::make_unique<FixedClock>(1.0 / 30));
    ardel::fuzz::Expect<SceneError, AssetError>([&] {
        if (selector == 0) {
            const fs::path file = g_dir / "Scenes" / "Fuzz.json";
            {
                // The inner scope closes and flushes the stream before LoadSceneNow opens the same
                // file.
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
            engine.LoadSceneNow(file);
        } else {
            auto tmpl = DecodeAsset("fuzz", AssetKind::Template, bytes, {}, "fuzz.template.json");
            auto* t = dynamic_cast<Template*>(tmpl.get());
            // Decoding as Template must either throw or return a Template; any other result traps,
            // so the fuzzer records it as a crash.
            if (!t) __builtin_trap();
            engine.Instantiate(t->description(), nullptr, t->source());
        }
        for (int i = 0; i < 3; ++i) engine.Tick();
    });
    return 0;
}
