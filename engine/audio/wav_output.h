#pragma once
// The mix written to a WAV file: 48 kHz stereo, 32-bit float samples (the
// mixer's own values, so what a scene played can be measured exactly;
// values beyond -1..1 are clipped as a device would). The file is written
// under a temporary name and takes its own name at Close; after a failed
// write (a full disk) it holds, and its header counts, the whole frames that
// reached the disk.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "engine/audio/audio_system.h"

namespace ardel::engine {

class AtomicFile;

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
    static constexpr std::uint64_t kHeaderBytes = 44;
    static constexpr std::uint64_t kFrameBytes = AudioSystem::kChannels * 4;
    std::filesystem::path m_path;
    std::unique_ptr<AtomicFile> m_file;
    std::uint64_t m_frames = 0;
    bool m_failed = false;
};

}  // namespace ardel::engine
