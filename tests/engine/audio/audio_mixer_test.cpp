// The mixer and the sources: sums with volumes, mute and the listener,
// resampling, the play state and time advanced by the frame clock,
// one-shots, and the WAV output's sample count against the frame clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include "engine/assets/wav_codec.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/wav_output.h"
#include "engine/scene/engine.h"
#include "support/temp_dir.h"

namespace ardel::engine {
namespace {

// A clip holding one value in every sample.
std::shared_ptr<AudioClip> Constant(float value, int channels, int rate, std::size_t frames) {
    // A frame is one sample for each channel, so the vector holds frames times channels values.
    // With a constant signal the mixed value depends on the gains alone, not on the position or
    // the resampling.
    return std::make_shared<AudioClip>("const", channels, rate, std::vector<float>(frames * channels, value));
}

class AudioMixerTest : public ::testing::Test {
protected:
    // The members below are initialised in the order they are declared, before this body runs: the
    // engine first, then ear, which is created from it. Swapping those two would use the engine
    // before it exists.
    AudioMixerTest() {
        listener = ear->AddComponent<AudioListener>();
        a = ear->AddComponent<AudioSource>();
        b = ear->AddComponent<AudioSource>();
    }
    // One mixed block of n frames, left and right interleaved.
    std::vector<float> Mix(std::size_t n) {
        std::vector<float> out(n * 2, 99.0f);  // overwritten, not added to
        // Mixing also moves the playing sources on by n frames, so successive calls hear
        // successive parts of a clip.
        AudioSystem::Of(engine).Mix(out.data(), n);
        return out;
    }
    Engine engine{std::make_unique<FixedClock>(0.01)};
    SceneObject* ear = engine.CreateObject("ear");
    AudioListener* listener = nullptr;
    AudioSource* a = nullptr;
    AudioSource* b = nullptr;
};

TEST_F(AudioMixerTest, SumsSourcesWithVolumeMuteAndListener) {
    const struct {
        const char* what;
        float volA, volB;
        bool muteB, listenerOn;
        float listenerVolume;
        float expected;
    } cases[] = {
        {"both at full volume", 1, 1, false, true, 1, 0.25f + 0.5f},
        {"volumes scale each source", 0.5f, 0.25f, false, true, 1, 0.125f + 0.125f},
        {"a muted source adds nothing", 1, 1, true, true, 1, 0.25f},
        {"the listener's volume scales the sum", 1, 1, false, true, 0.5f, 0.375f},
        {"without a listener nothing is heard", 1, 1, false, false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        a->SetClip(Constant(0.25f, 2, 48000, 4800));
        b->SetClip(Constant(0.5f, 1, 48000, 4800));  // mono: the same on both sides
        a->SetVolume(c.volA);
        b->SetVolume(c.volB);
        b->mute = c.muteB;
        listener->SetEnabled(c.listenerOn);
        AudioListener::SetVolume(c.listenerVolume);
        a->Play();
        b->Play();
        auto out = Mix(256);
        EXPECT_FLOAT_EQ(out[0], c.expected);
        EXPECT_FLOAT_EQ(out[1], c.expected);
        // 256 stereo frames are 512 values, so index 511 is the right side of the last frame.
        EXPECT_FLOAT_EQ(out[511], c.expected);
        EXPECT_TRUE(a->isPlaying()) << "an unheard source still plays";
    }
}

TEST_F(AudioMixerTest, VolumesAreKeptWithinZeroAndOne) {
    // NaN fails every comparison, so a plain clamp by less-than and greater-than would let it
    // through; it has to end as 0.
    const struct {
        float given, kept;
    } cases[] = {{0.5f, 0.5f}, {-1, 0}, {2, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        a->SetVolume(c.given);
        EXPECT_EQ(a->volume(), c.kept) << c.given;
        AudioListener::SetVolume(c.given);
        EXPECT_EQ(AudioListener::volume(), c.kept) << c.given;
    }
}

TEST_F(AudioMixerTest, OtherRatesAreResampledToTheMixRate) {
    // A 24 kHz ramp 0, 1, 2, ... (scaled): every second mixed frame falls
    // between two clip frames and gets their mean.
    std::vector<float> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 100.0f;
    a->SetClip(std::make_shared<AudioClip>("ramp", 1, 24000, ramp));
    a->Play();
    auto out = Mix(8);
    // Each mixed frame moves half a clip frame. Mixed frame 3 lies at clip position 1.5, between
    // 0.01 and 0.02, and gets 0.015.
    const float expected[] = {0, 0.005f, 0.01f, 0.015f, 0.02f, 0.025f, 0.03f, 0.035f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(out[2 * i], expected[i], 1e-6) << i;
        EXPECT_NEAR(out[2 * i + 1], expected[i], 1e-6) << i;
    }
    // 100 frames at 24 kHz last 200 mixed frames: 192 more, then silence.
    out = Mix(192 + 8);
    // This is mixed frame 199 counted from the start, at clip position 99.5 with no later clip
    // frame to blend with. The last value, 0.99, is held; a blend with silence would give about
    // 0.495.
    EXPECT_GT(out[2 * 191], 0.9f);
    EXPECT_EQ(out[2 * 193], 0.0f);
    EXPECT_FALSE(a->isPlaying());

    // An 8 kHz clip of 0.1 s ends after exactly 4800 mixed frames.
    a->SetClip(Constant(0.5f, 2, 8000, 800));
    a->Play();
    // Stops one frame short of the end, so the next block of two holds one sounding frame and one
    // silent one.
    out = Mix(4799);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_FLOAT_EQ(out.back(), 0.5f);
    out = Mix(2);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_FALSE(a->isPlaying());
}

TEST_F(AudioMixerTest, FrameClockAdvancesTimePauseResumesStopRewinds) {
    a->SetClip(Constant(0.1f, 2, 48000, 48000));  // one second
    a->Play();
    // Each tick is 10 ms, or 480 frames at 48 kHz, so ten ticks reach 0.1 s.
    for (int i = 0; i < 10; ++i) engine.Tick();
    // Started before frame 1: frame n renders the n-th 10 ms.
    EXPECT_NEAR(a->time(), 0.1, 1e-6);
    a->Pause();
    EXPECT_FALSE(a->isPlaying());
    for (int i = 0; i < 10; ++i) engine.Tick();
    EXPECT_NEAR(a->time(), 0.1, 1e-6) << "paused: time stands";
    a->Play();  // resumes
    engine.Tick();
    EXPECT_NEAR(a->time(), 0.11, 1e-6);
    a->Play();  // playing: starts again
    EXPECT_EQ(a->time(), 0.0f);
    // A clip set while paused has nothing to resume: Play starts it.
    a->Pause();
    a->SetClip(Constant(0.2f, 2, 48000, 48000));
    a->Play();
    EXPECT_TRUE(a->isPlaying());
    // The value 0.2 shows that the new clip is heard, not the paused one at 0.1.
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.2f);
    a->SetTime(0.95f);
    // From 0.95 s, six ticks of 10 ms would reach 1.01 s, past the end of the one-second clip. The
    // end also rewinds the time to 0.
    for (int i = 0; i < 6; ++i) engine.Tick();
    EXPECT_FALSE(a->isPlaying()) << "a clip that is not looping ends";
    EXPECT_EQ(a->time(), 0.0f);

    a->loop = true;
    a->Play();
    // The source starts from 0, so 103 ticks make 1.03 s: one full turn and 0.03 s of the next.
    for (int i = 0; i < 103; ++i) engine.Tick();
    EXPECT_TRUE(a->isPlaying());
    EXPECT_NEAR(a->time(), 0.03, 1e-6) << "a looping clip wraps";
    a->Stop();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(a->time(), 0.0f);
}

TEST_F(AudioMixerTest, OneShotsPlayOnTopWithTheirScaleAndEnd) {
    a->SetClip(Constant(0.1f, 2, 48000, 48000));
    a->loop = true;
    a->SetVolume(0.5f);
    a->Play();
    a->PlayOneShot(Constant(0.2f, 2, 48000, 100), 0.5f);
    // A scale above 1 is not cut down: this one-shot adds 0.4 * 2 = 0.8 before the source's
    // volume.
    a->PlayOneShot(Constant(0.4f, 1, 48000, 50), 2.0f);
    auto out = Mix(200);
    // The source's own volume applies to the clip and its one-shots together: 0.5 * (0.1 + 0.1 +
    // 0.8) = 0.5.
    EXPECT_FLOAT_EQ(out[0], 0.5f * (0.1f + 0.2f * 0.5f + 0.4f * 2.0f));
    EXPECT_FLOAT_EQ(out[2 * 60], 0.5f * (0.1f + 0.2f * 0.5f)) << "the shorter one-shot ended";
    EXPECT_FLOAT_EQ(out[2 * 150], 0.5f * 0.1f) << "both ended; the clip goes on";

    // One-shots alone keep a source playing until they end; Stop drops them.
    a->Stop();
    a->PlayOneShot(Constant(0.3f, 2, 48000, 1000));
    EXPECT_TRUE(a->isPlaying());
    a->Pause();
    out = Mix(10);
    EXPECT_EQ(out[0], 0.0f) << "paused one-shots are silent";
    // Resumes only what was paused. The clip was stopped before and stays silent; had it started
    // as well, the sum would be 0.5 * (0.3 + 0.1) = 0.2 instead of 0.15.
    a->Play();
    out = Mix(10);
    EXPECT_FLOAT_EQ(out[0], 0.5f * 0.3f) << "and resume";
    a->Stop();
    out = Mix(10);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FALSE(a->isPlaying());
}

TEST_F(AudioMixerTest, WavOutputHoldsTheMixSampleForSampleWithTheFrameClock) {
    testsupport::TempDir tmp{"audio-out"};
    const auto file = tmp.path() / "mix.wav";
    engine.SetClock(std::make_unique<FixedClock>(1.0 / 60));  // 800 frames a frame
    AudioSystem::Of(engine).AddOutput(std::make_unique<WavFileOutput>(file));
    // Two seconds are 96000 frames, well beyond the 10400 that the 13 ticks below render, so the
    // clip does not end during the test.
    a->SetClip(Constant(0.25f, 2, 48000, 48000 * 2));
    a->Play();
    for (int i = 0; i < 7; ++i) engine.Tick();
    // Changed between ticks, after 7 * 800 = 5600 frames, so the file must change level exactly at
    // frame 5600.
    a->SetVolume(0.5f);
    for (int i = 0; i < 5; ++i) engine.Tick();
    // As long as one tick, so it fills the thirteenth block alone.
    b->SetClip(Constant(3.0f, 2, 48000, 800));  // past full scale
    b->Play();
    engine.Tick();
    // The output has to be closed before the file is read, since the file takes its name only
    // then.
    ASSERT_TRUE(AudioSystem::Of(engine).CloseOutputs());
    EXPECT_EQ(AudioSystem::Of(engine).framesRendered(), 13 * 800);

    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string why;
    auto wav = codec::DecodeWav(bytes, &why);
    ASSERT_TRUE(wav) << why;
    EXPECT_EQ(wav->channels, 2);
    EXPECT_EQ(wav->frequency, 48000);
    ASSERT_EQ(wav->data.size(), 13u * 800 * 2);
    EXPECT_FLOAT_EQ(wav->data[0], 0.25f);
    EXPECT_FLOAT_EQ(wav->data[2 * (7 * 800 - 1)], 0.25f);
    EXPECT_FLOAT_EQ(wav->data[2 * 7 * 800], 0.125f) << "the new volume from the next frame's first sample";
    // The sum here is 0.125 from a and 3.0 from b, so 3.125 before clipping.
    EXPECT_FLOAT_EQ(wav->data[2 * 12 * 800], 1.0f) << "clipped to full scale in the file";
}

}  // namespace
}  // namespace ardel::engine

namespace ardel::engine {
namespace {

// Advancing without mixing (no output listens) leaves every source where
// mixing leaves it: same-rate and resampled clips, looping or ending, one-shots.
TEST_F(AudioMixerTest, AdvancingWithoutASinkKeepsPositionsAndEnds) {
    struct Case {
        const char* name;
        int rate;
        std::size_t frames;
        bool loop;
    };
    // The resampled clips do not last a whole number of mixed frames: 1700 frames at 22050 Hz are
    // about 3700.7. Any difference in how the two paths round a position would show at the end or
    // the wrap.
    const Case cases[] = {{"same rate, ends", AudioSystem::kSampleRate, 3000, false},
                          {"same rate, loops", AudioSystem::kSampleRate, 1100, true},
                          {"resampled, ends", 22050, 1700, false},
                          {"resampled, loops", 44100, 777, true},
                          {"resampled up, loops", 96000, 5001, true}};
    for (const Case& c : cases) {
        // The 40 rounds cover from 40 frames to 163840. A block of 4096 runs past the 1100-frame
        // loop several times within one call, while a block of 1 tests the smallest step.
        for (std::size_t block : {1u, 64u, 480u, 4096u}) {
            AudioSource* mixed = ear->AddComponent<AudioSource>();
            AudioSource* advanced = ear->AddComponent<AudioSource>();
            for (AudioSource* s : {mixed, advanced}) {
                s->SetClip(Constant(0.25f, 1, c.rate, c.frames));
                s->loop = c.loop;
                s->Play();
                // A third of the clip's length, so in the longer runs the one-shot ends while the
                // clip is still going.
                s->PlayOneShot(Constant(0.5f, 2, c.rate, c.frames / 3));
            }
            std::vector<float> out(block * 2);
            for (int round = 0; round < 40; ++round) {
                // Only the play state and the time are compared, so the values that gather in out
                // over the rounds do not matter.
                mixed->MixInto(out.data(), block, 1.0f);
                // A null buffer asks for the advance alone, with nothing written.
                advanced->MixInto(nullptr, block, 1.0f);
                ASSERT_EQ(mixed->isPlaying(), advanced->isPlaying()) << c.name << " block " << block << " round " << round;
                ASSERT_FLOAT_EQ(mixed->time(), advanced->time()) << c.name << " block " << block << " round " << round;
            }
            // Each combination gets a new pair of sources, so no position or one-shot carries over
            // into the next.
            engine.DestroyImmediate(mixed);
            engine.DestroyImmediate(advanced);
        }
    }
}

}  // namespace
}  // namespace ardel::engine
