// Clips to WAV bytes and back, as scripts use it.
#include <gtest/gtest.h>

#include <string>

#include "bridge/lua_env.h"
#include "engine/assets/wav_codec.h"
#include "engine/scene/engine.h"

namespace ardel {
namespace {

// Encodes float samples as 16-bit WAV, decodes them again, and then repeats the round trip through
// CS.WavUtility on the same bytes.
TEST(WavUtility, ClipsRoundTripThroughSixteenBitWav) {
    engine::codec::Samples s{2, 22050, {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -0.25f}};
    const std::string wav = engine::codec::EncodeWav16(s);
    // A 44-byte header and six samples of two bytes each.
    ASSERT_EQ(wav.size(), 44u + 12u);
    auto back = engine::codec::DecodeWav(wav);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->channels, 2);
    EXPECT_EQ(back->frequency, 22050);
    const float want[] = {0.0f, 1.0f, -1.0f, 0.5f, 1.0f, -0.25f};  // 2.0 clipped
    ASSERT_EQ(back->data.size(), 6u);
    // Sixteen bits cannot hold every float exactly, so each sample may be off by one step.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(back->data[static_cast<std::size_t>(i)], want[i], 1.0 / 32767) << i;

    EXPECT_THROW(engine::codec::EncodeWav16({2, 22050, {0.1f, 0.2f, 0.3f}}), std::invalid_argument) << "half a frame";
    // Zero channels are refused even when there are no samples.
    EXPECT_THROW(engine::codec::EncodeWav16({0, 22050, {}}), std::invalid_argument);

    engine::Engine eng{std::make_unique<engine::FixedClock>(0.02)};
    lua::LuaEnv env;
    env.Globals().Set("wav", wav);
    // The clip's samples already sit on 16-bit steps, so encoding them again must give the very
    // same bytes. A string that is no WAV raises a Lua error, which pcall turns into false and a
    // message.
    EXPECT_EQ(env.Run<std::string>(R"(
        local clip = CS.WavUtility.ToAudioClip(wav, "tone")
        local again = CS.WavUtility.FromAudioClip(clip)
        local ok, err = pcall(CS.WavUtility.ToAudioClip, "not a wav", "x")
        return table.concat({ clip.name, clip.channels, clip.frequency, tostring(again == wav), tostring(ok),
            tostring(err:find("no WAV file") ~= nil) }, " "))",
                                   "wav"),
              "tone 2 22050 true false true");
}

}  // namespace
}  // namespace ardel
