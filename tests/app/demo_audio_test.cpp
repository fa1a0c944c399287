// The demo's background music in its --audio-out WAV: the first theme
// (220 Hz), a dip to silence at the cross-fade's midpoint, then the second
// theme (330 Hz), each at the level the demo script asks for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/wav_codec.h"
#include "support/temp_dir.h"
#include "tests/app/ardel_process.h"

namespace {

namespace fs = std::filesystem;

struct Window {
    double rms = 0;
    double crossingsPerSecond = 0;
};

// Level and zero crossings of the left channel between two times.
Window Measure(const ardel::engine::codec::Samples& s, double from, double to) {
    const auto a = static_cast<std::size_t>(from * s.frequency), b = static_cast<std::size_t>(to * s.frequency);
    double sum = 0;
    int crossings = 0;
    for (std::size_t i = a; i < b; ++i) {
        const float v = s.data[i * 2];
        sum += static_cast<double>(v) * v;
        if (i > a && (v >= 0) != (s.data[(i - 1) * 2] >= 0)) ++crossings;
    }
    return {std::sqrt(sum / static_cast<double>(b - a)), crossings / (to - from)};
}

TEST(DemoAudioTest, BackgroundMusicCrossFadesFromTheFirstThemeToTheSecond) {
    const fs::path demo = fs::path(ARDEL_SOURCE_DIR) / "examples/demo";
    ASSERT_TRUE(fs::exists(demo / "Resources/Music/theme_a.wav")) << "the build makes the demo's music";
    ardel::testsupport::TempDir tmp{"demo-audio"};
    const auto wav = tmp.path() / "demo-audio.wav";
    auto r = ardel_test::RunArdel("run " + demo.string() + " --strict --frames 180 --audio-out " + wav.string() +
                                  " --data " + (tmp.path() / "data").string());
    ASSERT_EQ(r.code, 0) << r.output;
    std::ifstream in(wav, std::ios::binary);
    std::string why;
    auto mix = ardel::engine::codec::DecodeWav(std::string((std::istreambuf_iterator<char>(in)), {}), &why);
    ASSERT_TRUE(mix) << why;
    ASSERT_EQ(mix->data.size(), 180u * 800 * 2) << "3 s at 1/60 s a frame";

    const Window first = Measure(*mix, 0.1, 0.45), dip = Measure(*mix, 1.2, 1.3), second = Measure(*mix, 2.2, 2.95);
    // Volume 0.8 of a half-scale tone with a swell between 0.7 and 1.
    EXPECT_GT(first.rms, 0.18);
    EXPECT_LT(first.rms, 0.30);
    EXPECT_NEAR(first.crossingsPerSecond, 440, 25) << "220 Hz";
    EXPECT_LT(dip.rms, 0.04) << "silent at the cross-fade's midpoint";
    EXPECT_GT(second.rms, 0.18);
    EXPECT_LT(second.rms, 0.30);
    EXPECT_NEAR(second.crossingsPerSecond, 660, 25) << "330 Hz";
}

}  // namespace
