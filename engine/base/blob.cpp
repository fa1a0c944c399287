#include "engine/base/blob.h"

#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ardel::engine {

std::shared_ptr<MappedFile> MappedFile::Open(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<MappedFile> out(new MappedFile());
    if (st.st_size > 0) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            return nullptr;
        }
        out->m_data = static_cast<const std::uint8_t*>(p);
        out->m_size = static_cast<std::size_t>(st.st_size);
    }
    ::close(fd);  // the mapping outlives the descriptor
    return out;
}

MappedFile::~MappedFile() {
    if (m_data) ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff end = in.tellg();
    if (end < 0) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(end), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), end)) return std::nullopt;
    // A file that grew while it was read: take the rest as well.
    if (in.peek() != std::char_traits<char>::eof()) {
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (in.bad()) return std::nullopt;
    return bytes;
}

Blob Blob::Own(std::string data) {
    auto owned = std::make_shared<const std::string>(std::move(data));
    Blob b;
    b.bytes = {reinterpret_cast<const std::uint8_t*>(owned->data()), owned->size()};
    b.keep = std::move(owned);
    return b;
}

Blob Blob::Map(std::shared_ptr<MappedFile> file) {
    Blob b;
    if (!file) return b;
    b.bytes = file->bytes();
    b.keep = std::move(file);
    return b;
}

}  // namespace ardel::engine
