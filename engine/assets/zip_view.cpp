#include "engine/assets/zip_view.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace ardel::engine {

namespace {
constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::size_t kCentralSize = 46;  // a central record without its name, extra and comment
// DEFLATE's best case: a 258-byte match in two bits.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Room inflating starts with; it grows with what the data really gives.
constexpr std::uint64_t kFirstInflateRoom = 64 * 1024;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}
}  // namespace

std::optional<ZipView> ZipView::Parse(std::span<const std::uint8_t> a) {
    const std::size_t n = a.size();
    if (n < 22) return std::nullopt;
    // The end record sits in the last 22 + 65535 bytes (after the comment).
    std::size_t lowest = n >= 22 + 65535 ? n - 22 - 65535 : 0;
    std::size_t end = n;  // not found
    for (std::size_t i = n - 22 + 1; i-- > lowest;) {
        if (U32(&a[i]) == kEndSig && i + 22 + U16(&a[i + 20]) == n) {
            end = i;
            break;
        }
    }
    if (end == n) return std::nullopt;
    const std::uint8_t* e = &a[end];
    if (U16(e + 4) != 0 || U16(e + 6) != 0) return std::nullopt;  // multi-disk
    std::size_t count = U16(e + 10);
    std::uint64_t cdSize = U32(e + 12), cdOffset = U32(e + 16);
    if (count == 0xffff || cdOffset == 0xffffffffu) return std::nullopt;  // zip64
    if (cdOffset + cdSize > end) return std::nullopt;
    if (count * kCentralSize > cdSize) return std::nullopt;  // before reserving room for them

    ZipView view;
    view.m_entries.reserve(count);
    std::size_t pos = static_cast<std::size_t>(cdOffset);
    const std::size_t cdEnd = static_cast<std::size_t>(cdOffset + cdSize);
    for (std::size_t i = 0; i < count; ++i) {
        if (pos + kCentralSize > cdEnd || U32(&a[pos]) != kCentralSig) return std::nullopt;
        const std::uint8_t* c = &a[pos];
        std::uint16_t flags = U16(c + 8);
        ZipEntry entry;
        entry.method = U16(c + 10);
        entry.crc = U32(c + 16);
        entry.compressedSize = U32(c + 20);
        entry.size = U32(c + 24);
        std::size_t nameLen = U16(c + 28), extraLen = U16(c + 30), commentLen = U16(c + 32);
        std::uint64_t local = U32(c + 42);
        if (pos + 46 + nameLen + extraLen + commentLen > cdEnd) return std::nullopt;
        entry.name.assign(reinterpret_cast<const char*>(c + 46), nameLen);
        pos += 46 + nameLen + extraLen + commentLen;
        if (flags & 1) return std::nullopt;  // encrypted
        if (entry.method != 0 && entry.method != 8) return std::nullopt;
        if (entry.compressedSize == 0xffffffffu || entry.size == 0xffffffffu || local == 0xffffffffu) {
            return std::nullopt;
        }
        if (local + 30 > n || U32(&a[local]) != kLocalSig) return std::nullopt;
        std::uint64_t data = local + 30 + U16(&a[local + 26]) + U16(&a[local + 28]);
        if (data + entry.compressedSize > cdOffset) return std::nullopt;
        if (entry.method == 0 && entry.compressedSize != entry.size) return std::nullopt;
        // A declared size its bytes cannot inflate to is a forged header.
        if (entry.method == 8 && entry.size > entry.compressedSize * kMaxDeflateRatio) return std::nullopt;
        entry.dataOffset = data;
        view.m_entries.push_back(std::move(entry));
    }
    return view;
}

std::span<const std::uint8_t> ZipView::InPlace(std::span<const std::uint8_t> archive, const ZipEntry& entry) {
    if (entry.method != 0) return {};
    return archive.subspan(static_cast<std::size_t>(entry.dataOffset), static_cast<std::size_t>(entry.size));
}

std::optional<Blob> ZipView::Read(const Blob& archive, const ZipEntry& entry) {
    auto raw = archive.bytes.subspan(static_cast<std::size_t>(entry.dataOffset),
                                     static_cast<std::size_t>(entry.compressedSize));
    if (entry.method == 0) {
        Blob out;
        out.keep = archive.keep;
        out.bytes = raw;
        return out;
    }
    // The declared size is the most there may be, not what to reserve: room
    // grows with the output, so damaged data that claims much fails early
    // without having taken it.
    const auto declared = static_cast<std::size_t>(entry.size);
    std::string data(static_cast<std::size_t>(std::min<std::uint64_t>(
                         entry.size, std::max<std::uint64_t>(kFirstInflateRoom, 4 * entry.compressedSize))),
                     '\0');
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return std::nullopt;
    zs.next_in = const_cast<Bytef*>(raw.data());
    zs.avail_in = static_cast<uInt>(raw.size());
    bool ok = false;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(data.data()) + zs.total_out;
        zs.avail_out = static_cast<uInt>(data.size() - zs.total_out);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            ok = zs.total_out == entry.size;
            break;
        }
        // Stopped with room left: the input ended (or is damaged) early.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || zs.avail_out != 0) break;
        if (data.size() == declared) break;  // more than the header says
        data.resize(std::min(declared, data.size() * 2));
    }
    inflateEnd(&zs);
    if (!ok) return std::nullopt;
    if (crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())) != entry.crc) {
        return std::nullopt;
    }
    return Blob::Own(std::move(data));
}

std::string WriteStoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    constexpr std::uint32_t kDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
    constexpr std::uint32_t kUtf8Names = 0x0800;
    std::string out, central;
    for (const auto& [name, data] : entries) {
        auto crc = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        auto offset = static_cast<std::uint32_t>(out.size());
        Put32(out, kLocalSig);
        Put16(out, 10);
        Put16(out, kUtf8Names);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, kDate);
        Put32(out, crc);
        Put32(out, static_cast<std::uint32_t>(data.size()));
        Put32(out, static_cast<std::uint32_t>(data.size()));
        Put16(out, static_cast<std::uint32_t>(name.size()));
        Put16(out, 0);
        out += name;
        out += data;

        Put32(central, kCentralSig);
        Put16(central, 0x031e);  // made by: unix, 3.0 (so the mode below is read)
        Put16(central, 10);
        Put16(central, kUtf8Names);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, kDate);
        Put32(central, crc);
        Put32(central, static_cast<std::uint32_t>(data.size()));
        Put32(central, static_cast<std::uint32_t>(data.size()));
        Put16(central, static_cast<std::uint32_t>(name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0100644u << 16);
        Put32(central, offset);
        central += name;
    }
    auto cdOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    Put32(out, kEndSig);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put32(out, static_cast<std::uint32_t>(central.size()));
    Put32(out, cdOffset);
    Put16(out, 0);
    return out;
}

}  // namespace ardel::engine
