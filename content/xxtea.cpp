#include "content/xxtea.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ardel::xxtea {
namespace {

constexpr std::uint32_t kDelta = 0x9e3779b9u;

inline std::uint32_t Mix(std::uint32_t y, std::uint32_t z, std::uint32_t sum, std::size_t p,
                         std::uint32_t e, const Key& key) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

inline std::uint32_t LoadLE(const std::uint8_t* p, std::size_t available) {
    std::uint32_t w = 0;
    for (std::size_t i = 0; i < 4 && i < available; ++i) w |= std::uint32_t{p[i]} << (8 * i);
    return w;
}

// Whole words in little-endian order, a trailing partial word zero-padded.
std::vector<std::uint32_t> ToWords(std::span<const std::uint8_t> bytes, std::size_t extra) {
    std::vector<std::uint32_t> words((bytes.size() + 3) / 4 + extra, 0);
    for (std::size_t i = 0, w = 0; i < bytes.size(); i += 4, ++w)
        words[w] = LoadLE(bytes.data() + i, bytes.size() - i);
    return words;
}

}  // namespace

Key MakeKey(std::string_view keyText) {
    std::uint8_t raw[16] = {};
    std::memcpy(raw, keyText.data(), std::min<std::size_t>(keyText.size(), 16));
    Key key{};
    for (std::size_t i = 0; i < 4; ++i) key[i] = LoadLE(raw + 4 * i, 4);
    return key;
}

void EncryptBlock(std::span<std::uint32_t> v, const Key& key) {
    const std::size_t n = v.size();
    if (n < 2) return;
    std::uint32_t rounds = 6 + static_cast<std::uint32_t>(52 / n);
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    while (rounds-- > 0) {
        sum += kDelta;
        const std::uint32_t e = (sum >> 2) & 3;
        std::size_t p = 0;
        for (; p < n - 1; ++p) {
            const std::uint32_t y = v[p + 1];
            z = v[p] += Mix(y, z, sum, p, e, key);
        }
        const std::uint32_t y = v[0];
        z = v[n - 1] += Mix(y, z, sum, p, e, key);
    }
}

void DecryptBlock(std::span<std::uint32_t> v, const Key& key) {
    const std::size_t n = v.size();
    if (n < 2) return;
    std::uint32_t rounds = 6 + static_cast<std::uint32_t>(52 / n);
    std::uint32_t sum = rounds * kDelta;
    std::uint32_t y = v[0];
    while (rounds-- > 0) {
        const std::uint32_t e = (sum >> 2) & 3;
        std::size_t p = n - 1;
        for (; p > 0; --p) {
            const std::uint32_t z = v[p - 1];
            y = v[p] -= Mix(y, z, sum, p, e, key);
        }
        const std::uint32_t z = v[n - 1];
        y = v[0] -= Mix(y, z, sum, p, e, key);
        sum -= kDelta;
    }
}

Bytes EncryptContainer(std::span<const std::uint8_t> plain, const Key& key) {
    if (plain.empty()) return {};
    if (plain.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("xxtea: data too large for the container's 32-bit length word");
    std::vector<std::uint32_t> words = ToWords(plain, 1);
    words.back() = static_cast<std::uint32_t>(plain.size());
    EncryptBlock(words, key);
    Bytes out(words.size() * 4);
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t b = 0; b < 4; ++b) out[4 * i + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
    return out;
}

std::optional<Bytes> DecryptContainer(std::span<const std::uint8_t> data, const Key& key) {
    if (data.empty()) return Bytes{};
    std::vector<std::uint32_t> words = ToWords(data, 0);
    DecryptBlock(words, key);
    // The length word is unsigned; the padded last data word holds 1 to 4 bytes.
    const std::uint64_t total = 4 * static_cast<std::uint64_t>(words.size());
    const std::uint64_t m = words.back();
    if (m + 7 < total || m + 4 > total) return std::nullopt;
    Bytes out(static_cast<std::size_t>(m));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
    return out;
}

}  // namespace ardel::xxtea
