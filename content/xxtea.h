#pragma once
// XXTEA (Corrected Block TEA, Wheeler and Needham 1998) and the file container
// that script and JSON content is shipped in.
//
// Container: the plaintext as little-endian 32-bit words (last one zero-padded)
// followed by one word holding the plaintext length, all enciphered as a single
// block. Nothing marks a file as encrypted; the length word is the only check.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ardel::xxtea {

using Key = std::array<std::uint32_t, 4>;
using Bytes = std::vector<std::uint8_t>;

// The key text's bytes, cut to 16 or zero-padded to 16, as little-endian words.
Key MakeKey(std::string_view keyText);

// Enciphers / deciphers a block in place. Blocks of fewer than two words are
// left as they are: the cipher is only defined for two words or more.
void EncryptBlock(std::span<std::uint32_t> block, const Key& key);
void DecryptBlock(std::span<std::uint32_t> block, const Key& key);

// Container form. Empty in gives empty out. Throws std::length_error for a
// plaintext whose length does not fit the 32-bit length word.
Bytes EncryptContainer(std::span<const std::uint8_t> plain, const Key& key);
// Absent when the length word does not fit the data (wrong key, or not an
// encrypted file). A trailing partial word is read as zero-padded.
std::optional<Bytes> DecryptContainer(std::span<const std::uint8_t> data, const Key& key);

}  // namespace ardel::xxtea
