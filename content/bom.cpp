#include "content/bom.h"

namespace ardel::Common {

std::optional<std::vector<std::uint8_t>> RemoveBOMRetByte(std::optional<std::vector<std::uint8_t>> buffer) {
    if (!buffer || buffer->size() <= 3) return buffer;
    auto& b = *buffer;
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) b.erase(b.begin(), b.begin() + 3);
    return buffer;
}

}  // namespace ardel::Common
