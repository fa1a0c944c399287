// What a clip may hold, whatever it was read from: a WAV whose rate or
// channel count no clip can have is refused on every load path (the asset
// decoder, downloaded bytes, WavUtility.ToAudioClip) with the reason, as
// encoding refuses it; a float WAV's NaN and infinite samples read as 0; and
// the mixer's output is finite and within -1..1 whatever its sources hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bridge/lua_env.h"
#include "engine/assets/assets.h"
#include "engine/assets/wav_codec.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/scene/engine.h"
#include "script/register.h"
#include "tests/media/audio_wav.h"

namespace ardel::engine {
namespace {

using ::testing::HasSubstr;
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(AudioLimitsTest, ClipFormatsAreCheckedOnEveryLoadPath) {
    RegisterClasses();
    Engine engine{std::make_unique<FixedClock>(0.02)};
    lua::LuaEnv env;
    const struct {
        const char* what;
        int channels;
        std::uint32_t rate;
        const char* why;  // null: it loads
    } cases[] = {
        {"a rate of 2^32-1", 2, 4294967295u, "sample rate must be 1 to 768000 Hz, not 4294967295"},
        {"a rate of 0", 1, 0, "not 0"},
        {"a rate past the encoder's", 1, 768001, "not 768001"},
        {"17 channels", 17, 8000, "1 to 16 channels, not 17"},
        {"the fastest rate", 1, 768000, nullptr},
        {"one sample a second", 1, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> samples(static_cast<std::size_t>(c.channels) * 4, 0.25f);
        std::string wav = audiotest::FloatWav(c.channels, 8000, samples);
        for (int i = 0; i < 4; ++i) wav[24 + i] = static_cast<char>(c.rate >> (8 * i));  // the fmt chunk's rate

        std::string why;
        auto clip = AudioClipFromBytes("http://host/a.wav", wav, &why);  // downloads and the audio manager
        std::string asAsset;
        try {
            auto asset = DecodeAudio("a", wav, "Resources/a.wav");  // the asset loader's decoder
            EXPECT_EQ(asset->frequency(), static_cast<int>(c.rate));
        } catch (const AssetError& e) {
            asAsset = e.what();
        }
        lua_State* L = env.state();
        lua_pushlstring(L, wav.data(), wav.size());
        lua_setglobal(L, "WAV");
        const std::string script = env.Run<std::string>(R"(
            local ok, clip = pcall(CS.WavUtility.ToAudioClip, WAV, "copy")
            if not ok then return clip end
            -- What loads encodes again: the same limits.
            return #CS.WavUtility.FromAudioClip(clip) > 44 and "" or "no bytes")",
                                                        "wav");
        if (c.why) {
            EXPECT_FALSE(clip);
            EXPECT_THAT(why, HasSubstr(c.why));
            EXPECT_THAT(asAsset, HasSubstr(c.why));
            EXPECT_THAT(script, HasSubstr(c.why));
        } else {
            ASSERT_TRUE(clip) << why;
            EXPECT_EQ(clip->frequency(), static_cast<int>(c.rate));
            EXPECT_EQ(asAsset, "");
            EXPECT_EQ(script, "");
        }
    }
}

TEST(AudioLimitsTest, AFloatClipsNonFiniteSamplesReadAsZero) {
    const std::string wav = audiotest::FloatWav(2, 8000, {0.5f, std::nanf(""), kInf, -kInf, -0.25f, 1e30f});
    std::string why;
    auto clip = AudioClipFromBytes("f", wav, &why);
    ASSERT_TRUE(clip) << why;
    EXPECT_THAT(clip->GetData(), ::testing::ElementsAre(0.5f, 0.0f, 0.0f, 0.0f, -0.25f, 1e30f));
}

TEST(AudioLimitsTest, TheMixIsFiniteAndWithinFullScaleWhateverTheSourcesHold) {
    Engine engine{std::make_unique<FixedClock>(0.01)};
    SceneObject* ear = engine.CreateObject("ear");
    ear->AddComponent<AudioListener>();
    AudioListener::SetVolume(1);
    auto* a = ear->AddComponent<AudioSource>();
    auto* b = ear->AddComponent<AudioSource>();
    // Clips made in code skip the decoder: the mixer must hold on its own.
    const std::vector<float> left{std::nanf(""), kInf, -kInf, 3.0f, -3.0f, 0.5f, kInf, 0.25f};
    const std::vector<float> right{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, -kInf, 0.25f};
    a->SetClip(std::make_shared<AudioClip>("a", 1, 48000, left));
    b->SetClip(std::make_shared<AudioClip>("b", 1, 48000, right));
    a->Play();
    b->Play();
    std::vector<float> out(16, 99.0f);
    AudioSystem::Of(engine).Mix(out.data(), 8);
    // Mono clips: both sides alike. inf - inf is NaN: silence.
    const std::vector<float> expected{0.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.75f, 0.0f, 0.5f};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[2 * i], expected[i]);
        EXPECT_EQ(out[2 * i + 1], expected[i]);
    }
}

}  // namespace
}  // namespace ardel::engine
