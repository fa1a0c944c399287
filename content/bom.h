#pragma once
// Byte-order-mark removal for decrypted script text.
#include <cstdint>
#include <optional>
#include <vector>

namespace ardel::Common {

// Drops a leading UTF-8 byte-order mark (EF BB BF). An absent buffer, or one
// of three bytes or fewer, comes back unchanged, so a file holding nothing but
// the mark keeps it.
std::optional<std::vector<std::uint8_t>> RemoveBOMRetByte(std::optional<std::vector<std::uint8_t>> buffer);

}  // namespace ardel::Common
