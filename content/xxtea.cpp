#include "content/xxtea.h"

#include <algorithm>
#include <bit>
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

// The block as native words.
struct Words {
    std::uint32_t* v;
    std::uint32_t get(std::size_t i) const { return v[i]; }
    void set(std::size_t i, std::uint32_t w) const { v[i] = w; }
};

// The block as the container's little-endian bytes, read and written where
// they lie: the container needs no word copy of the data.
struct LittleEndianBytes {
    std::uint8_t* b;
    std::uint32_t get(std::size_t i) const {
        std::uint32_t w;
        std::memcpy(&w, b + 4 * i, 4);
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
        return w;
    }
    void set(std::size_t i, std::uint32_t w) const {
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
        std::memcpy(b + 4 * i, &w, 4);
    }
};

template <class Block>
void Encipher(Block v, std::size_t n, const Key& key) {
    if (n < 2) return;
    std::uint32_t rounds = 6 + static_cast<std::uint32_t>(52 / n);
    std::uint32_t sum = 0;
    std::uint32_t z = v.get(n - 1);
    while (rounds-- > 0) {
        sum += kDelta;
        const std::uint32_t e = (sum >> 2) & 3;
        std::size_t p = 0;
        for (; p < n - 1; ++p) {
            const std::uint32_t y = v.get(p + 1);
            z = v.get(p) + Mix(y, z, sum, p, e, key);
            v.set(p, z);
        }
        const std::uint32_t y = v.get(0);
        z = v.get(n - 1) + Mix(y, z, sum, p, e, key);
        v.set(n - 1, z);
    }
}

template <class Block>
void Decipher(Block v, std::size_t n, const Key& key) {
    if (n < 2) return;
    std::uint32_t rounds = 6 + static_cast<std::uint32_t>(52 / n);
    std::uint32_t sum = rounds * kDelta;
    std::uint32_t y = v.get(0);
    while (rounds-- > 0) {
        const std::uint32_t e = (sum >> 2) & 3;
        std::size_t p = n - 1;
        for (; p > 0; --p) {
            const std::uint32_t z = v.get(p - 1);
            y = v.get(p) - Mix(y, z, sum, p, e, key);
            v.set(p, y);
        }
        const std::uint32_t z = v.get(n - 1);
        y = v.get(0) - Mix(y, z, sum, p, e, key);
        v.set(0, y);
        sum -= kDelta;
    }
}

// `bytes` copied into a buffer of whole words (a trailing partial word
// zero-padded) plus `extra` zero words, filled once: no zeroing pass first.
Bytes WordBuffer(std::span<const std::uint8_t> bytes, std::size_t extra) {
    const std::size_t words = (bytes.size() + 3) / 4 + extra;
    Bytes out;
    out.reserve(4 * words);
    out.assign(bytes.begin(), bytes.end());
    out.resize(4 * words);
    return out;
}

}  // namespace

Key MakeKey(std::string_view keyText) {
    std::uint8_t raw[16] = {};
    std::memcpy(raw, keyText.data(), std::min<std::size_t>(keyText.size(), 16));
    Key key{};
    for (std::size_t i = 0; i < 4; ++i) key[i] = LoadLE(raw + 4 * i, 4);
    return key;
}

void EncryptBlock(std::span<std::uint32_t> v, const Key& key) { Encipher(Words{v.data()}, v.size(), key); }

void DecryptBlock(std::span<std::uint32_t> v, const Key& key) { Decipher(Words{v.data()}, v.size(), key); }

Bytes EncryptContainer(std::span<const std::uint8_t> plain, const Key& key) {
    if (plain.empty()) return {};
    if (plain.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("xxtea: data too large for the container's 32-bit length word");
    Bytes out = WordBuffer(plain, 1);
    const std::size_t n = out.size() / 4;
    LittleEndianBytes block{out.data()};
    block.set(n - 1, static_cast<std::uint32_t>(plain.size()));
    Encipher(block, n, key);
    return out;
}

std::optional<Bytes> DecryptContainer(std::span<const std::uint8_t> data, const Key& key) {
    if (data.empty()) return Bytes{};
    // Encryption makes at least two words (data and length); a single word
    // would pass the length check as empty content and empty the file.
    if (data.size() <= 4) return std::nullopt;
    Bytes out = WordBuffer(data, 0);
    const std::size_t n = out.size() / 4;
    LittleEndianBytes block{out.data()};
    Decipher(block, n, key);
    // The length word is unsigned; the padded last data word holds 1 to 4 bytes.
    const std::uint64_t total = 4 * static_cast<std::uint64_t>(n);
    const std::uint64_t m = block.get(n - 1);
    if (m + 7 < total || m + 4 > total) return std::nullopt;
    out.resize(static_cast<std::size_t>(m));  // shrinks in place
    return out;
}

}  // namespace ardel::xxtea
