#include "engine/audio/wav_output.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/atomic_file.h"
#include "engine/base/log.h"

namespace ardel::engine {

namespace {
void Put16(std::vector<unsigned char>& b, std::uint32_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// RIFF sizes are 32-bit: a mix longer than that (about 3 hours) keeps the
// largest size the header can say.
std::uint32_t Cap(std::uint64_t v) { return v > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<std::uint32_t>(v); }
}  // namespace

WavFileOutput::WavFileOutput(const std::filesystem::path& path) : m_path(path) {
    // Written under a temporary name and renamed at Close: a full disk or a
    // killed run never leaves a short file under the name.
    m_file = std::make_unique<AtomicFile>(path);
    if (!m_file->ok()) throw AudioOutputError(m_file->error());
    WriteHeader();
    if (!m_file->ok()) throw AudioOutputError(m_file->error());
}

WavFileOutput::~WavFileOutput() {
    try {
        Close();
    } catch (const AudioOutputError& e) {
        Log::Error(std::string("audio output: ") + e.what());
    }
}

void WavFileOutput::WriteHeader() {
    const std::uint64_t dataBytes = m_frames * kFrameBytes;
    std::vector<unsigned char> h;
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    Put32(h, Cap(dataBytes + 36));
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(h, 16);
    Put16(h, 3);  // IEEE float
    Put16(h, AudioSystem::kChannels);
    Put32(h, AudioSystem::kSampleRate);
    Put32(h, AudioSystem::kSampleRate * AudioSystem::kChannels * 4);
    Put16(h, AudioSystem::kChannels * 4);
    Put16(h, 32);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    Put32(h, Cap(dataBytes));
    if (m_file->bytesWritten() == 0) {
        m_file->Write(h.data(), h.size());
    } else {
        m_file->WriteAt(0, h.data(), h.size());
    }
}

void WavFileOutput::Write(const float* frames, std::size_t count) {
    if (!m_file || m_failed) return;
    std::vector<float> clipped(frames, frames + count * AudioSystem::kChannels);
    for (float& v : clipped) v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    static_assert(std::endian::native == std::endian::little, "WAV samples are written as the host holds them");
    if (!m_file->Write(clipped.data(), clipped.size() * sizeof(float))) {
        m_failed = true;
        Log::Error("audio output: " + m_file->error());
    }
    // The header counts only whole frames that reached the file.
    m_frames = (m_file->bytesWritten() - kHeaderBytes) / kFrameBytes;
}

void WavFileOutput::Close() {
    if (!m_file) return;
    // A part frame left by a failed write goes; what stays is what the header says.
    if (m_failed) m_file->Truncate(kHeaderBytes + m_frames * kFrameBytes);
    WriteHeader();
    // After a failed write the mix up to it is still kept (renamed into
    // place), but the run hears of the failure.
    const bool committed = m_file->Commit(true);
    const std::string error = m_file->error();
    m_file.reset();
    if (!committed || m_failed) throw AudioOutputError(error.empty() ? "writing " + m_path.string() + " failed" : error);
}

}  // namespace ardel::engine
