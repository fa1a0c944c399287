#include "engine/audio/wav_output.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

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
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) throw AudioOutputError("cannot write " + path.string() + ": " + std::strerror(errno));
    WriteHeader();
}

WavFileOutput::~WavFileOutput() {
    try {
        Close();
    } catch (const AudioOutputError& e) {
        Log::Error(std::string("audio output: ") + e.what());
    }
}

void WavFileOutput::WriteHeader() {
    const std::uint64_t dataBytes = m_frames * AudioSystem::kChannels * 4;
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
    const long end = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_SET);
    if (std::fwrite(h.data(), 1, h.size(), m_file) != h.size()) m_failed = true;
    if (end > static_cast<long>(h.size())) std::fseek(m_file, end, SEEK_SET);
}

void WavFileOutput::Write(const float* frames, std::size_t count) {
    if (!m_file || m_failed) return;
    std::vector<float> clipped(frames, frames + count * AudioSystem::kChannels);
    for (float& v : clipped) v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    static_assert(std::endian::native == std::endian::little, "WAV samples are written as the host holds them");
    if (std::fwrite(clipped.data(), sizeof(float), clipped.size(), m_file) != clipped.size()) {
        m_failed = true;
        Log::Error("audio output: writing " + m_path.string() + " failed: " + std::strerror(errno));
        return;
    }
    m_frames += count;
    WriteHeader();
}

void WavFileOutput::Close() {
    if (!m_file) return;
    WriteHeader();
    const bool bad = std::fclose(m_file) != 0 || m_failed;
    m_file = nullptr;
    if (bad) throw AudioOutputError("writing " + m_path.string() + " failed");
}

}  // namespace ardel::engine
