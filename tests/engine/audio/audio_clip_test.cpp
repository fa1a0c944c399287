// Clips from bytes: the format is told by the bytes, not by a name; what is
// neither WAV nor OGG Vorbis, or is damaged, gives no clip and a reason; WAV
// files are held to the same length limits as Vorbis streams.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/assets/image_codec.h"
#include "engine/audio/audio_system.h"
#include "support/temp_dir.h"
#include "tests/media/audio_wav.h"

namespace ardel::engine {
namespace {

using ::testing::HasSubstr;

struct LimitsGuard {
    codec::DecodeLimits saved = codec::GetDecodeLimits();
    ~LimitsGuard() { codec::SetDecodeLimits(saved); }
};

TEST(AudioClipTest, FormatIsToldByTheBytes) {
    const std::string wav = audiotest::ConstantWav(0.5f, 0.5, 8000);
    std::string why;
    auto clip = AudioClipFromBytes("http://host/sound.ogg", wav, &why);  // the name says OGG; the bytes are WAV
    ASSERT_TRUE(clip) << why;
    EXPECT_EQ(clip->frequency(), 8000);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);

    const struct {
        const char* what;
        std::string bytes;
        const char* why;
    } bad[] = {
        {"empty", "", "not a WAV or OGG file"},
        {"text", "<html>404</html>", "not a WAV or OGG file"},
        {"OGG magic, no stream", "OggS\0\0\0\0", "OGG Vorbis"},
        {"WAV without data", wav.substr(0, 36), "without fmt or data"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        why.clear();
        EXPECT_FALSE(AudioClipFromBytes("x", c.bytes, &why));
        EXPECT_THAT(why, HasSubstr(c.why));
    }

    if (std::system("command -v oggenc >/dev/null 2>&1") != 0) GTEST_SKIP() << "no oggenc (vorbis-tools)";
    testsupport::TempDir tmp{"clip-bytes"};
    std::ofstream(tmp.path() / "a.wav", std::ios::binary) << wav;
    const std::string cmd = "oggenc -Q -o '" + (tmp.path() / "a.ogg").string() + "' '" + (tmp.path() / "a.wav").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(tmp.path() / "a.ogg", std::ios::binary);
    const std::string ogg((std::istreambuf_iterator<char>(in)), {});
    clip = AudioClipFromBytes("http://host/sound.wav", ogg, &why);
    ASSERT_TRUE(clip) << why;
    EXPECT_EQ(clip->samples(), 4000u);
}

TEST(AudioClipTest, WavIsHeldToTheAudioLengthLimits) {
    LimitsGuard guard;
    const std::string wav = audiotest::ConstantWav(0.5f, 2, 8000);  // 2 s stereo: 32000 samples
    const struct {
        double seconds;
        std::int64_t samples;
        bool decodes;
    } cases[] = {{3, 1 << 20, true}, {1.5, 1 << 20, false}, {60, 31999, false}, {60, 32000, true}};
    for (const auto& c : cases) {
        codec::DecodeLimits limits;
        limits.maxAudioSeconds = c.seconds;
        limits.maxAudioSamples = c.samples;
        codec::SetDecodeLimits(limits);
        std::string why;
        EXPECT_EQ(AudioClipFromBytes("w", wav, &why) != nullptr, c.decodes) << c.seconds << " s, " << c.samples;
        if (!c.decodes) {
            EXPECT_THAT(why, HasSubstr("the audio is longer than"));
        }
    }
}

}  // namespace
}  // namespace ardel::engine
