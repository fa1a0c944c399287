#pragma once
// The mix written to a WAV file: 48 kHz stereo, 32-bit float samples (the
// mixer's own values, so what a scene played can be measured exactly;
// values beyond -1..1 are clipped as a device would). The header's sizes
// are written at Close, and kept right after every frame's write, so a run
// that ends abruptly still leaves a readable file.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "engine/audio/audio_system.h"

namespace ardel::engine {

struct AudioOutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class WavFileOutput final : public AudioOutput {
public:
    // Creates (or replaces) the file; throws AudioOutputError when it cannot.
    explicit WavFileOutput(const std::filesystem::path& path);
    ~WavFileOutput() override;
    void Write(const float* frames, std::size_t count) override;
    void Close() override;
    std::uint64_t framesWritten() const { return m_frames; }

private:
    void WriteHeader();
    std::filesystem::path m_path;
    std::FILE* m_file = nullptr;
    std::uint64_t m_frames = 0;
    bool m_failed = false;
};

}  // namespace ardel::engine
