#pragma once
// Read-only bytes that stay valid while the blob lives: a memory-mapped file,
// a range inside a mapped app package, or an owned buffer. Bundles keep the
// blob they were opened from, so reading in place needs no copy.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ardel::engine {

class MappedFile {
public:
    // nullptr when the file cannot be opened or mapped. An empty file maps to
    // an empty span.
    static std::shared_ptr<MappedFile> Open(const std::filesystem::path& file);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::span<const std::uint8_t> bytes() const { return {m_data, m_size}; }

private:
    MappedFile() = default;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

// A whole file's bytes, read into a buffer of its size (no growing copies on
// the way); nullopt when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& file);

struct Blob {
    std::shared_ptr<const void> keep;  // owns the memory `bytes` points into
    std::span<const std::uint8_t> bytes;

    static Blob Own(std::string data);
    static Blob Map(std::shared_ptr<MappedFile> file);
    std::string_view view() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
    explicit operator bool() const { return keep != nullptr; }
};

}  // namespace ardel::engine
