// `ardel run --audio-out` and `--audio-device`: a scene's audio source
// (clip, volume, loop and play-on-awake from the scene file) heard in the
// WAV file, sample for sample with the frame clock; the device fed through
// SDL's disk driver; a file that cannot be written is an error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/wav_codec.h"
#include "engine/audio/sdl_audio_device.h"
#include "support/temp_dir.h"
#include "tests/app/ardel_process.h"
#include "tests/media/audio_wav.h"

namespace {

namespace fs = std::filesystem;
using ardel_test::RunArdel;
using ::testing::HasSubstr;

class AudioOutTest : public ::testing::Test {
public:
    AudioOutTest() {
        fs::create_directories(dir / "game/Scenes");
        fs::create_directories(dir / "game/Resources/Music");
        std::ofstream(dir / "game/app.json") << R"({"name": "game", "firstScene": "Main"})";
        std::ofstream(dir / "game/Resources/Music/hum.wav", std::ios::binary)
            << ardel::audiotest::ConstantWav(0.8f, 0.25, 24000);
        std::ofstream(dir / "game/Scenes/Main.json") << R"({"objects": [
            {"name": "Ear", "components": [{"type": "AudioListener"}]},
            {"name": "Speaker", "components": [{"type": "AudioSource",
                "fields": {"clip": "Music/hum", "volume": 0.5, "loop": true, "playOnAwake": true}}]}]})";
    }
    std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    ardel::testsupport::TempDir tmp{"audio-out"};
    fs::path dir = tmp.path();
};

TEST_F(AudioOutTest, TheRunsMixIsWrittenSampleForSampleWithTheFrameClock) {
    const auto wav = dir / "mix.wav";
    auto r = RunArdel("run " + (dir / "game").string() + " --frames 45 --fixed-frame-time 0.01 --audio-out " +
                      wav.string() + " --data " + (dir / "data").string());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("the mix of the run (21600 frames at 48 kHz) written to"));
    std::string why;
    auto mix = ardel::engine::codec::DecodeWav(Read(wav), &why);
    ASSERT_TRUE(mix) << why;
    EXPECT_EQ(mix->frequency, 48000);
    EXPECT_EQ(mix->channels, 2);
    ASSERT_EQ(mix->data.size(), 45u * 480 * 2) << "45 frames of 10 ms";
    // The 0.25 s clip loops: heard all through, at half its level.
    for (std::size_t frame : {0u, 11999u, 12000u, 21599u}) {
        EXPECT_FLOAT_EQ(mix->data[2 * frame], 0.4f) << frame;
        EXPECT_FLOAT_EQ(mix->data[2 * frame + 1], 0.4f) << frame;
    }
}

TEST_F(AudioOutTest, AFileThatCannotBeWrittenIsAnError) {
    auto r = RunArdel("run " + (dir / "game").string() + " --frames 2 --audio-out " +
                      (dir / "no/such/folder/mix.wav").string() + " --data " + (dir / "data").string());
    EXPECT_NE(r.code, 0);
    EXPECT_THAT(r.output, HasSubstr("--audio-out: cannot write"));
}

// On a full disk (writes past 20 KB fail) the run fails, and the file under
// the name holds whole frames that its header counts: no header claiming
// samples the file lacks.
TEST_F(AudioOutTest, AFullDiskFailsTheRunAndTheHeaderCountsWhatReachedTheFile) {
    const auto wav = dir / "out/mix.wav";
    fs::create_directories(wav.parent_path());
    const std::string cmd = "trap '' XFSZ; ulimit -f 40; " + ardel_test::ArdelPath() + " run " + (dir / "game").string() +
                            " --frames 45 --fixed-frame-time 0.01 --audio-out " + wav.string() + " --data " +
                            (dir / "data").string() + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << output;
    EXPECT_THAT(output, HasSubstr("cannot write " + wav.string()));
    const std::string bytes = Read(wav);
    ASSERT_GT(bytes.size(), 44u) << output;
    EXPECT_LE(bytes.size(), 40u * 1024);
    std::uint32_t data = 0;
    std::memcpy(&data, bytes.data() + 40, 4);
    EXPECT_EQ(data, bytes.size() - 44);
    EXPECT_EQ(data % 8, 0u);
    std::string why;
    EXPECT_TRUE(ardel::engine::codec::DecodeWav(bytes, &why)) << why;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(wav.parent_path())) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary left beside it";
}

TEST_F(AudioOutTest, TheDeviceGetsTheMix) {
    if (!ardel::engine::SdlAudioBuiltIn()) GTEST_SKIP() << "built without SDL2";
    // SDL's disk driver writes what the device would play (float stereo, as opened) to a file.
    const auto played = dir / "device.raw";
    // Real time (no --frames), ended by the time-out.
    const std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + played.string() + " " +
                            ardel_test::ArdelPath() + " run " + (dir / "game").string() +
                            " --audio-device --timeout 1 --data " + (dir / "data").string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 124) << cmd;
    const std::string bytes = Read(played);
    ASSERT_GE(bytes.size(), 4u * 2 * 4800);
    std::size_t heard = 0;
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        float v;
        std::memcpy(&v, bytes.data() + i, 4);
        if (std::fabs(v - 0.4f) < 1e-6) ++heard;
    }
    EXPECT_GT(heard, 2u * 4800) << "at least 0.1 s of the source at its level";
}

TEST_F(AudioOutTest, AMissingSoundCardGivesOneLineNotTheSoundLibrarysOwn) {
    if (!ardel::engine::SdlAudioBuiltIn()) GTEST_SKIP() << "built without SDL2";
    // SDL's ALSA driver asked for a card that is not there: alsa-lib would
    // print its own "ALSA lib ..." lines before SDL reports the failure.
    const auto out = dir / "device.txt";
    const std::string cmd = "SDL_AUDIODRIVER=alsa AUDIODEV=hw:29 " + ardel_test::ArdelPath() + " run " +
                            (dir / "game").string() + " --audio-device --frames 2 --quiet --data " +
                            (dir / "data").string() + " > " + out.string() + " 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 2) << cmd << ": a device asked for and not there";
    const std::string said = Read(out);
    EXPECT_THAT(said, ::testing::Not(HasSubstr("ALSA lib"))) << said;
    EXPECT_THAT(said, HasSubstr("--audio-device: cannot open the sound device")) << said;
}

}  // namespace
