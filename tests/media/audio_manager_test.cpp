// Kiv.AudioManager against the real resource manager, mixer and WAV output:
// cross-fade levels read back from the rendered file, slots and their reuse,
// the Play forms and switches, pause and mute, and the failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "content/res_manager.h"
#include "core/click_sound.h"
#include "engine/assets/wav_codec.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/wav_output.h"
#include "media/audio/audio_manager.h"
#include "tests/content/content_fixture.h"
#include "support/net_peers.h"
#include "tests/media/audio_wav.h"

namespace ardel::Kiv {
namespace {

using audiotest::ConstantWav;
using engine::AudioSource;
using engine::AudioSystem;
using ::testing::Contains;
using ::testing::HasSubstr;

constexpr double kFrame = 0.02;  // 960 mixed frames a frame
constexpr int kPerFrame = 960;

class AudioManagerTest : public ardel::testing::ContentFixture {
public:
    AudioManagerTest() {
        engine.SetClock(std::make_unique<engine::FixedClock>(kFrame));
        engine.CreateObject("Ardel");
        Sound("Music/up", 0.4f, 10);     // positive: tells the clips apart by sign
        Sound("Music/down", -0.8f, 10);
        Sound("Music/other", 0.2f, 10);
        for (int i = 1; i <= 3; ++i) Sound("Sound/hit" + std::to_string(i), 0.1f * static_cast<float>(i), kFrame);
        Sound("Sound/long", 0.5f, 1);
        AudioSystem::Of(engine).AddOutput(std::make_unique<engine::WavFileOutput>(dir / "mix.wav"));
        audio = AudioManager::GetInstance();
        AudioManager::soundVolumeFactor = 0.6f;
    }
    void Sound(const std::string& name, float value, double seconds) {
        Put(dir / "content/Resources" / (name + ".wav"), ConstantWav(value, seconds));
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) engine.Tick();
    }
    // The left channel of everything rendered so far.
    std::vector<float> Rendered() {
        EXPECT_TRUE(AudioSystem::Of(engine).CloseOutputs());
        std::string why;
        auto wav = engine::codec::DecodeWav(Read(dir / "mix.wav"), &why);
        EXPECT_TRUE(wav) << why;
        std::vector<float> left;
        if (wav) {
            for (std::size_t i = 0; i < wav->data.size(); i += 2) left.push_back(wav->data[i]);
        }
        return left;
    }
    // Level heard during frame n (1-based) of the run.
    static float At(const std::vector<float>& left, int frame) {
        const auto i = static_cast<std::size_t>((frame - 1) * kPerFrame + kPerFrame / 2);
        return i < left.size() ? left[i] : NAN;
    }

    AudioManager* audio = nullptr;
};

TEST_F(AudioManagerTest, CrossFadeFadesOutHalfTheLengthThenInTheOtherHalf) {
    audio->PlayBackground("Music/up", 1, 0);
    Ticks(50);                                   // frames 1..50: the first clip at full volume
    audio->PlayBackground("Music/down", 1, 2);  // heard from frame 51
    Ticks(120);
    const auto left = Rendered();
    EXPECT_FLOAT_EQ(At(left, 50), 0.4f);
    // Fade-out over one second: the first clip's level falls to 0 ...
    EXPECT_NEAR(At(left, 51), 0.4f * 0.98f, 1e-4);
    EXPECT_NEAR(At(left, 76), 0.4f * 0.5f, 0.01);
    EXPECT_NEAR(At(left, 100), 0.0f, 0.01);
    for (int f = 52; f <= 100; ++f) EXPECT_LE(At(left, f), At(left, f - 1)) << f;
    // ... then the second clip rises to its volume over the next second.
    EXPECT_LT(At(left, 103), 0.0f);
    EXPECT_NEAR(At(left, 126), -0.8f * 0.5f, 0.02);
    EXPECT_NEAR(At(left, 160), -0.8f, 1e-4);
    EXPECT_NEAR(audio->backgroundSource()->volume(), 1.0f, 1e-6);
    EXPECT_EQ(audio->backgroundSource()->clip()->name(), "down");  // a clip is named after its file
}

TEST_F(AudioManagerTest, SameClipWithAFadeChangesNothingWithoutOneRestarts) {
    audio->PlayBackground("Music/up", 1, 0);
    Ticks(25);
    audio->PlayBackground("Music/up", 0.5f, 2);
    EXPECT_EQ(audio->bgVolume(), 0.5f) << "only the remembered volume changes";
    Ticks(25);
    EXPECT_NEAR(audio->backgroundSource()->time(), 1.0, 1e-4) << "not restarted";
    audio->PlayBackground("Music/up", 0.5f, 0);
    EXPECT_EQ(audio->backgroundSource()->time(), 0.0f) << "restarted";
    Ticks(5);
    const auto left = Rendered();
    EXPECT_FLOAT_EQ(At(left, 50), 0.4f);
    EXPECT_FLOAT_EQ(At(left, 51), 0.2f);
}

TEST_F(AudioManagerTest, QuickSecondFadeStopsTheFirstOrLetsItGoOn) {
    // The clip still on the source, before the midpoint: the first fade goes on.
    audio->PlayBackground("Music/up", 1, 0);
    Ticks(5);
    audio->PlayBackground("Music/down", 1, 2);
    Ticks(10);
    audio->PlayBackground("Music/up", 1, 2);
    Ticks(150);
    EXPECT_EQ(audio->backgroundSource()->clip()->name(), "down");  // a clip is named after its file
    EXPECT_NEAR(audio->backgroundSource()->volume(), 1.0f, 1e-6);

    // Another clip: the first fade stops, the new one fades out from where it was.
    audio->PlayBackground("Music/up", 1, 2);
    Ticks(25);
    const float reached = audio->backgroundSource()->volume();
    EXPECT_NEAR(reached, 0.5f, 0.03);
    audio->PlayBackground("Music/other", 1, 2);
    EXPECT_NEAR(audio->backgroundSource()->volume(), reached * 0.98f, 1e-4);
    EXPECT_EQ(audio->backgroundSource()->clip()->name(), "down");  // a clip is named after its file
    Ticks(110);
    EXPECT_EQ(audio->backgroundSource()->clip()->name(), "other");
    EXPECT_NEAR(audio->backgroundSource()->volume(), 1.0f, 1e-6);
}

TEST_F(AudioManagerTest, FadingStopEndsSilentThenAPlayIsHeardAtMusicVolume) {
    audio->SetMusicVolume(0.5f);
    audio->PlayBackground("Music/up", 1, 0);
    Ticks(10);
    audio->StopBackground(2.0f);
    Ticks(110);
    AudioSource* bg = audio->backgroundSource();
    EXPECT_FALSE(bg->clip());
    EXPECT_EQ(bg->volume(), 0.0f);
    audio->PlayBackground("Music/up", 1, 0);
    Ticks(2);
    const auto left = Rendered();
    EXPECT_FLOAT_EQ(At(left, 10), 0.2f);
    EXPECT_EQ(At(left, 120), 0.0f);
    EXPECT_FLOAT_EQ(At(left, 121), 0.2f) << "m_musicVolume x 1";
    // A fade length that is no positive number stops at once.
    audio->StopBackground(std::nanf(""));
    EXPECT_FALSE(bg->clip());
}

TEST_F(AudioManagerTest, SlotsAreReusedWhenFreeAndTheListOnlyGrows) {
    AudioSource* s0 = audio->PlayInSlot("Music/up", true, 1);
    AudioSource* s1 = audio->PlayInSlot("Music/down", false, 0.5f);
    ASSERT_TRUE(s0 && s1);
    EXPECT_NE(s0, s1);
    EXPECT_EQ(audio->slotCount(), 2);
    EXPECT_TRUE(s0->loop);
    EXPECT_FALSE(s1->loop);
    EXPECT_EQ(s1->volume(), 0.5f);
    EXPECT_FLOAT_EQ(audio->GetSlotAudioLength(0), 10.0f);
    audio->StopBySlot(0);
    EXPECT_EQ(audio->GetSlotAudioLength(0), 0.0f) << "freed by the stop";
    EXPECT_EQ(audio->PlayInSlot("Music/other", false, 1), s0) << "the first free slot is taken again";
    EXPECT_EQ(audio->slotCount(), 2);
    for (int bad : {-1, 2, 99}) {
        EXPECT_EQ(audio->GetSlotAudioLength(bad), -1.0f) << bad;
        audio->StopBySlot(bad);  // nothing
    }
    // A one-shot takes a free slot and frees it once the clip's length has passed.
    audio->StopAllSlot();
    audio->PlayOneShot("Sound/long", 1);
    EXPECT_EQ(audio->slotCount(), 2);
    EXPECT_FLOAT_EQ(audio->GetSlotAudioLength(0), 1.0f);
    Ticks(49);
    EXPECT_TRUE(audio->slotSource(0)->clip());
    Ticks(2);
    EXPECT_FALSE(audio->slotSource(0)->clip());
    // A name nothing loads leaves the slot free.
    audio->PlayInSlot("Sound/none", false, 1);
    EXPECT_EQ(audio->GetSlotAudioLength(0), 0.0f);
    EXPECT_TRUE(Logged("AudioManager DoPlay  clip  is null nam = Sound/none"));
    // With sound off there is no slot.
    audio->SetSound(false);
    EXPECT_EQ(audio->PlayInSlot("Music/up", false, 1), nullptr);
}

TEST_F(AudioManagerTest, PlayFormsOneShotsAndTheSoundSwitch) {
    audio->SetSoundVolume(0.5f);
    audio->Play("Sound/hit1", 1.0f);  // 0.1 x 0.5 x 1 x 0.6
    Ticks(1);
    audio->SetSound(false);
    audio->Play("Sound/hit1", 1.0f);  // not played
    // The form with a source plays whatever the switch says, one of hit1..hit3.
    auto* own = engine.Find("Ardel")->AddComponent<AudioSource>();
    audio->Play("Sound/hit9", 3, own, 2.0f);
    Ticks(2);
    const auto left = Rendered();
    EXPECT_FLOAT_EQ(At(left, 1), 0.1f * 0.5f * 0.6f);
    EXPECT_EQ(At(left, 3), 0.0f);
    const float third = At(left, 2) / (0.5f * 2.0f * 0.6f);
    EXPECT_THAT((std::vector<float>{0.1f, 0.2f, 0.3f}), Contains(::testing::FloatNear(third, 1e-5)));
    EXPECT_THAT(logs, Contains(HasSubstr("AudioManager isOneShot:True  fadeLength:0 m_isPaused:False")));

    for (int i = 0; i < 50; ++i) {
        const std::string n = audio->RandomAudioClip("hit1", 3);
        EXPECT_THAT((std::vector<std::string>{"hit1", "hit2", "hit3"}), Contains(n));
    }
    EXPECT_EQ(audio->RandomAudioClip("hit1", 1), "hit1");
    EXPECT_EQ(audio->RandomAudioClip("", 0), "");
    EXPECT_THROW(audio->RandomAudioClip("", 2), std::invalid_argument);
}

TEST_F(AudioManagerTest, PauseHoldsStartsUntilResumeAndMuteHonoursForceMute) {
    audio->PauseAll();
    audio->PlayBackground("Music/up", 1, 0);
    EXPECT_EQ(audio->backgroundSource()->clip()->name(), "up");
    Ticks(5);
    audio->ResumeAll();
    Ticks(5);
    audio->forceMute = true;
    audio->SetMute(false);
    EXPECT_TRUE(audio->Mute());
    Ticks(2);
    audio->forceMute = false;
    audio->SetMute(false);
    EXPECT_FALSE(audio->Mute());
    audio->SetMusic(false);
    EXPECT_TRUE(audio->backgroundSource()->mute);
    Ticks(2);
    audio->SetMusic(true);
    audio->ModifyBackgroundVolume(0.5f);
    Ticks(2);
    audio->RestoreBackgroundVolume();
    Ticks(1);
    // Paused while playing, then another clip: the resume starts the new one.
    audio->PauseAll();
    audio->PlayBackground("Music/other", 1, 0);
    Ticks(1);
    audio->ResumeAll();
    Ticks(1);
    const auto left = Rendered();
    EXPECT_EQ(At(left, 18), 0.0f);
    EXPECT_FLOAT_EQ(At(left, 19), 0.2f);
    EXPECT_EQ(At(left, 5), 0.0f) << "nothing heard while paused";
    EXPECT_FLOAT_EQ(At(left, 6), 0.4f);
    EXPECT_EQ(At(left, 11), 0.0f) << "force-muted";
    EXPECT_EQ(At(left, 13), 0.0f) << "music off";
    EXPECT_FLOAT_EQ(At(left, 15), 0.2f);
    EXPECT_FLOAT_EQ(At(left, 17), 0.4f);
}

TEST_F(AudioManagerTest, MuteSoundMutesTheObjectAndItsActiveChildren) {
    auto* top = engine.CreateObject("top");
    auto* on = engine.CreateObject("on", top);
    auto* off = engine.CreateObject("off", top);
    auto* own = top->AddComponent<AudioSource>();
    auto* a = on->AddComponent<AudioSource>();
    auto* b = off->AddComponent<AudioSource>();
    off->SetActive(false);
    audio->MuteSound(top);
    EXPECT_TRUE(own->mute);
    EXPECT_TRUE(a->mute);
    EXPECT_FALSE(b->mute);
}

TEST_F(AudioManagerTest, DamagedOggIsAnErrorAndAnEncodedOneIsHeard) {
    if (std::system("command -v oggenc >/dev/null 2>&1") != 0) GTEST_SKIP() << "no oggenc (vorbis-tools)";
    std::vector<float> tone;
    for (int i = 0; i < 24000; ++i) {
        const float v = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 24000.0));
        tone.push_back(v);
        tone.push_back(v);
    }
    Put(dir / "tone.wav", audiotest::FloatWav(2, 24000, tone));
    const auto ogg = dir / "content/Resources/Music/tone.ogg";
    const std::string cmd = "oggenc -Q -q 4 -o '" + ogg.string() + "' '" + (dir / "tone.wav").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string damaged = Read(ogg);
    damaged[30] = static_cast<char>(damaged[30] ^ 0x55);  // inside the identification header
    Put(dir / "content/Resources/Music/bad.ogg", damaged);

    EXPECT_THROW(
        {
            try {
                audio->PlayBackground("Music/bad", 1, 0);
            } catch (const engine::AssetError& e) {
                EXPECT_THAT(e.what(), HasSubstr("OGG Vorbis"));
                throw;
            }
        },
        engine::AssetError);
    audio->PlayBackground("Music/tone", 1, 0);
    ASSERT_TRUE(audio->backgroundSource()->clip());
    EXPECT_NEAR(audio->backgroundSource()->clip()->length(), 1.0, 1e-6);
    Ticks(25);
    const auto left = Rendered();
    float peak = 0;
    for (float v : left) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 0.05f) << "the 24 kHz tone, resampled, at its level";
}

TEST_F(AudioManagerTest, UrlOneShotThatFailsLogsAndLeavesTheSlotFree) {
    EXPECT_THROW(audio->PlayOneShotByUrl("file:///etc/passwd", 1), std::invalid_argument);
    const std::size_t before = logs.size();
    audio->PlayOneShotByUrl("http://127.0.0.1:1/none.wav", 1);
    EXPECT_EQ(audio->slotCount(), 1);
    // The refused connection comes back within a few frames of wall time.
    for (int i = 0; i < 500 && logs.size() == before; ++i) {
        Ticks(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(logs.size(), before) << "the failure is logged";
    Ticks(2);
    EXPECT_EQ(audio->GetSlotAudioLength(0), 0.0f) << "the slot stays free";

    // While the download runs its slot has no clip, so another request takes
    // the same source; a failed download leaves what that one set alone.
    audio->PlayOneShotByUrl("http://127.0.0.1:1/again.wav", 1);
    EXPECT_EQ(audio->PlayInSlot("Music/up", true, 1), audio->slotSource(0));
    EXPECT_EQ(audio->slotCount(), 1);
    const std::size_t second = logs.size();
    for (int i = 0; i < 500 && std::none_of(logs.begin() + static_cast<std::ptrdiff_t>(second), logs.end(),
                                            [](const std::string& l) { return l.find("AudioManager") == std::string::npos; });
         ++i) {
        Ticks(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Ticks(2);
    EXPECT_FLOAT_EQ(audio->GetSlotAudioLength(0), 10.0f);
}

TEST_F(AudioManagerTest, UrlOneShotPlaysTheDownloadedClipWhateverItsNameSays) {
    // A WAV served under an .ogg name: the bytes tell the format.
    Put(dir / "www/beep.ogg", ConstantWav(0.5f, 0.2));
    const unsigned short port = testpeers::FreePort();
    testpeers::ChildProcess server({"/usr/bin/python3", "-m", "http.server", std::to_string(port), "--bind",
                                      "127.0.0.1", "--directory", (dir / "www").string()});
    ASSERT_TRUE(testpeers::WaitForPort(port, std::chrono::seconds(10)));
    audio->PlayOneShotByUrl("http://127.0.0.1:" + std::to_string(port) + "/beep.ogg", 0.5f);
    for (int i = 0; i < 500 && audio->GetSlotAudioLength(0) == 0.0f; ++i) {
        Ticks(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FLOAT_EQ(audio->GetSlotAudioLength(0), 0.2f) << "the slot holds the downloaded clip";
    const auto started = engine.time().frameCount;
    Ticks(1);
    EXPECT_TRUE(audio->slotSource(0)->isPlaying());
    while (audio->GetSlotAudioLength(0) != 0.0f && engine.time().frameCount < started + 50) Ticks(1);
    // Freed once the clip's 0.2 s (10 frames) have passed, at the timed wait's resume point.
    EXPECT_GE(engine.time().frameCount, started + 10);
    EXPECT_LE(engine.time().frameCount, started + 11);
    const auto left = Rendered();
    EXPECT_FLOAT_EQ(At(left, static_cast<int>(started) + 1), 0.5f * 0.5f);
}

TEST_F(AudioManagerTest, ImmediateStartDuringACrossFadeDoesNotStopIt) {
    audio->PlayBackground("Music/up", 1, 0);
    Ticks(5);
    audio->PlayBackground("Music/down", 1, 2);
    Ticks(10);
    audio->PlayBackground("Music/other", 0.5f, 0);  // at once, before the fade's midpoint
    EXPECT_EQ(audio->backgroundSource()->clip()->name(), "other");
    Ticks(150);
    // The fade set the volume every frame, then put its own clip on at its midpoint.
    EXPECT_EQ(audio->backgroundSource()->clip()->name(), "down");
    EXPECT_NEAR(audio->backgroundSource()->volume(), 1.0f, 1e-6);
}

TEST_F(AudioManagerTest, ClickSoundsAreOneShotsOfTheManager) {
    core::PlayClickSound("Sound/long", 0.5f);
    ASSERT_EQ(audio->slotCount(), 1);
    EXPECT_FLOAT_EQ(audio->GetSlotAudioLength(0), 1.0f);
    Ticks(1);
    const auto left = Rendered();
    EXPECT_FLOAT_EQ(At(left, 1), 0.5f * 0.5f);
}

}  // namespace
}  // namespace ardel::Kiv
