#pragma once
// The engine's reading and writing of zip archives held in memory: enough for
// bundles (stored entries, read in place) and for app packages (a zip whose
// "assets/" entries are read without extracting them). Deflated entries are
// inflated into an owned buffer; encrypted entries and zip64 are refused.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/blob.h"

namespace ardel::engine {

struct ZipEntry {
    std::string name;
    std::uint16_t method = 0;  // 0 stored, 8 deflated
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t dataOffset = 0;  // of the entry's data inside the archive
};

class ZipView {
public:
    // The central directory of an archive; absent when the bytes are not a
    // zip archive this reader understands (each entry's range is checked).
    static std::optional<ZipView> Parse(std::span<const std::uint8_t> archive);
    const std::vector<ZipEntry>& entries() const { return m_entries; }

    // A stored entry's bytes in place; empty span for a deflated entry.
    static std::span<const std::uint8_t> InPlace(std::span<const std::uint8_t> archive, const ZipEntry& entry);
    // The entry's bytes as a blob that keeps `archive` alive: in place when
    // stored, inflated when deflated. Absent when the data is damaged.
    static std::optional<Blob> Read(const Blob& archive, const ZipEntry& entry);

private:
    std::vector<ZipEntry> m_entries;
};

// Writes an archive of stored entries with fixed dates, so the same entries
// give the same bytes.
std::string WriteStoredZip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace ardel::engine
