// The WAV file output on a full disk and at the end of a run: the file takes
// its name only at Close, and its header counts the frames that reached it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/wav_codec.h"
#include "engine/audio/wav_output.h"
#include "support/child.h"
#include "support/temp_dir.h"

namespace ardel::engine {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::uint32_t U32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(WavFileOutputTest, TheFileHasItsNameOnlyOnceClosed) {
    testsupport::TempDir dir{"wav-out"};
    const fs::path file = dir / "mix.wav";
    std::vector<float> frames(2 * 480, 0.5f);
    {
        WavFileOutput out(file);
        out.Write(frames.data(), 480);
        EXPECT_FALSE(fs::exists(file)) << "a killed run leaves no file under the name";
        out.Close();
    }
    const std::string bytes = Read(file);
    ASSERT_EQ(bytes.size(), 44u + 480 * 8);
    EXPECT_EQ(U32(bytes, 40), 480u * 8);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Writes fail past 20000 bytes: the mix up to there is kept, cut to whole
// frames, and the header says exactly that much; Close reports the failure.
TEST(WavFileOutputTest, OnAFullDiskTheHeaderCountsTheFramesThatReachedTheFile) {
    testsupport::TempDir dir{"wav-full"};
    const fs::path file = dir / "mix.wav";
    constexpr rlim_t kLimit = 20000;
    auto end = testsupport::RunInChild(
        [&] {
            std::vector<float> frames(2 * 800, 0.25f);
            WavFileOutput out(file);
            for (int i = 0; i < 10; ++i) out.Write(frames.data(), 800);
            try {
                out.Close();
            } catch (const AudioOutputError&) {
                return 5;
            }
            return 0;
        },
        kLimit);
    EXPECT_EQ(end.code, 5) << "the failure is reported";
    const std::string bytes = Read(file);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_LE(bytes.size(), kLimit);
    const std::uint32_t data = U32(bytes, 40);
    EXPECT_EQ(data, bytes.size() - 44) << "the header counts the bytes in the file";
    EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(data % 8, 0u) << "whole frames";
    EXPECT_EQ(data, (kLimit - 44) / 8 * 8);
    std::string why;
    auto wav = codec::DecodeWav(bytes, &why);
    ASSERT_TRUE(wav) << why;
    EXPECT_EQ(wav->data.size(), data / 4);
}

}  // namespace
}  // namespace ardel::engine
