// The XXTEA cipher and the content file container, checked against an
// independent Python transcription of the published algorithm, plus the key
// hook, BOM removal and the plain file helpers of Encrypt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/common_utils.h"
#include "content/encrypt.h"
#include "content/xxtea.h"
#include "support/temp_dir.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::uint32_t>;

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::string Hex(std::span<const std::uint8_t> b) {
    std::string out;
    char buf[3];
    for (auto c : b) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out.empty() ? "-" : out;
}

std::string WordsHex(const Words& w) {
    std::string out;
    char buf[10];
    for (std::size_t i = 0; i < w.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%08x", i ? " " : "", w[i]);
        out += buf;
    }
    return out;
}

Bytes Le(const Words& words) {
    Bytes out;
    for (auto w : words)
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
    return out;
}

// Vectors worked out with the reference transcription in xxtea_reference.py;
// the all-zero one is the first of the commonly published XXTEA vectors.
TEST(XxteaBlock, FixedVectors) {
    struct Case {
        xxtea::Key key;
        Words plain;
        Words cipher;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0}, {0x053704ab, 0x575d8c80}},
        {{1, 2, 3, 4}, {0, 0, 0}, {0x831d5ccd, 0xb958df4a, 0x06468b40}},
    };
    for (const auto& c : cases) {
        Words v = c.plain;
        xxtea::EncryptBlock(v, c.key);
        EXPECT_EQ(WordsHex(v), WordsHex(c.cipher));
        xxtea::DecryptBlock(v, c.key);
        EXPECT_EQ(v, c.plain);
    }
}

TEST(XxteaBlock, OneWordBlockIsLeftAlone) {
    Words v{0x12345678};
    xxtea::EncryptBlock(v, {1, 2, 3, 4});
    EXPECT_EQ(v[0], 0x12345678u);
}

// Runs the Python reference on a batch of requests, one answer line each.
std::vector<std::string> RunReference(const std::string& requests) {
    const testsupport::TempDir dir("xxtea");
    const fs::path in = dir / "requests.txt";
    std::ofstream(in) << requests;
    const std::string cmd = std::string("/usr/bin/python3 ") + ARDEL_SOURCE_DIR +
                            "/tests/content/xxtea_reference.py < " + in.string();
    std::vector<std::string> lines;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return lines;
    std::string all;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) all.append(buf, n);
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << "python reference failed";
    std::istringstream ss(all);
    for (std::string line; std::getline(ss, line);) lines.push_back(line);
    return lines;
}

TEST(XxteaBlock, MatchesReferenceTranscription) {
    std::mt19937 rng(20240611);
    std::vector<std::pair<xxtea::Key, Words>> cases;
    // Sizes around the round-count steps (6 + 52/n) and a few larger blocks.
    for (std::size_t n : {2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 26, 27, 52, 53, 54, 100, 257}) {
        xxtea::Key key{};
        for (auto& k : key) k = static_cast<std::uint32_t>(rng());
        Words v(n);
        for (auto& w : v) w = static_cast<std::uint32_t>(rng());
        cases.emplace_back(key, v);
    }
    std::string requests;
    for (const auto& [key, v] : cases) {
        char k[40];
        std::snprintf(k, sizeof k, "%x,%x,%x,%x", key[0], key[1], key[2], key[3]);
        requests += std::string("block ") + k + " " + WordsHex(v) + "\n";
    }
    const auto expected = RunReference(requests);
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto [key, v] = cases[i];
        const Words plain = v;
        xxtea::EncryptBlock(v, key);
        EXPECT_EQ(WordsHex(v), expected[i]) << "block of " << v.size() << " words";
        xxtea::DecryptBlock(v, key);
        EXPECT_EQ(v, plain) << "block of " << v.size() << " words";
    }
}

TEST(XxteaContainer, MatchesReferenceForLengthsAndKeys) {
    std::mt19937 rng(7);
    // Keys shorter than, equal to and longer than 16 bytes, and a non-ASCII one.
    const std::vector<std::string> keys = {"", "k", "abc", "0123456789abcde", "0123456789abcdef",
                                           "0123456789abcdef0", "a key that is far longer than sixteen bytes",
                                           "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87"};
    std::vector<std::pair<std::string, Bytes>> cases;
    for (const auto& key : keys) {
        for (std::size_t len : {0, 1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 100, 1023}) {
            Bytes data(len);
            for (auto& b : data) b = static_cast<std::uint8_t>(rng());
            cases.emplace_back(key, data);
        }
    }
    std::string requests;
    for (const auto& [key, data] : cases)
        requests += "file " + Hex(std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size())) + " " +
                    Hex(data) + "\n";
    const auto expected = RunReference(requests);
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [keyText, data] = cases[i];
        const auto key = xxtea::MakeKey(keyText);
        const Bytes file = xxtea::EncryptContainer(data, key);
        EXPECT_EQ(Hex(file), expected[i]) << "key '" << keyText << "', " << data.size() << " bytes";
        EXPECT_EQ(file.size(), data.empty() ? 0 : 4 * ((data.size() + 3) / 4 + 1));
        auto back = xxtea::DecryptContainer(file, key);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, data);
    }
}

TEST(XxteaContainer, FiveBytesGiveTwelveAndBack) {
    const auto key = xxtea::MakeKey("secret");
    const Bytes plain = B("hello");
    const Bytes file = xxtea::EncryptContainer(plain, key);
    EXPECT_EQ(file.size(), 12u);
    EXPECT_EQ(xxtea::DecryptContainer(file, key), plain);
}

TEST(XxteaContainer, EmptyInEmptyOut) {
    const auto key = xxtea::MakeKey("secret");
    EXPECT_TRUE(xxtea::EncryptContainer({}, key).empty());
    auto back = xxtea::DecryptContainer({}, key);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->empty());
}

TEST(XxteaContainer, KeyIsCutOrZeroPaddedTo16Bytes) {
    using namespace std::string_literals;
    EXPECT_EQ(xxtea::MakeKey("abc"), xxtea::MakeKey("abc\0\0\0\0\0\0\0\0\0\0\0\0\0"s));
    EXPECT_EQ(xxtea::MakeKey("0123456789abcdefXYZ"), xxtea::MakeKey("0123456789abcdef"));
    EXPECT_NE(xxtea::MakeKey("0123456789abcdeX"), xxtea::MakeKey("0123456789abcdef"));
    EXPECT_EQ(xxtea::MakeKey("abcd")[0], 0x64636261u);  // little-endian words
}

// Builds a file whose deciphered length word is `m`, over `dataWords` words.
Bytes FileWithLengthWord(std::size_t dataWords, std::uint32_t m, const xxtea::Key& key) {
    Words v(dataWords + 1, 0x41414141);
    v.back() = m;
    xxtea::EncryptBlock(v, key);
    return Le(v);
}

TEST(XxteaContainer, LengthCheckBounds) {
    const auto key = xxtea::MakeKey("k");
    // w = dataWords + 1 words in the file; m must lie in [4w - 7, 4w - 4].
    for (std::size_t dataWords : {1, 2, 5}) {
        const std::uint32_t w4 = static_cast<std::uint32_t>(4 * (dataWords + 1));
        const std::pair<std::uint32_t, bool> table[] = {
            {w4 - 8, false}, {w4 - 7, true}, {w4 - 5, true}, {w4 - 4, true}, {w4 - 3, false}, {w4, false},
            {0xFFFFFFFFu, false}, {0xFFFFFFFDu, false},
        };
        for (auto [m, accepted] : table) {
            auto result = xxtea::DecryptContainer(FileWithLengthWord(dataWords, m, key), key);
            EXPECT_EQ(result.has_value(), accepted) << dataWords << " data words, m = " << m;
            if (result) {
                EXPECT_EQ(result->size(), m);
            }
        }
    }
}

TEST(XxteaContainer, WrongKeyOrPlainFileIsRejected) {
    const Bytes file = xxtea::EncryptContainer(B("print('hello world')"), xxtea::MakeKey("right"));
    EXPECT_FALSE(xxtea::DecryptContainer(file, xxtea::MakeKey("wrong")).has_value());
    EXPECT_FALSE(xxtea::DecryptContainer(B("print('never encrypted')"), xxtea::MakeKey("right")).has_value());
}

TEST(XxteaContainer, OneWordFile) {
    const auto key = xxtea::MakeKey("k");
    // Encryption never makes a one-word file; four zero bytes once passed the
    // length check as empty content, and `ardel decrypt` emptied the file.
    EXPECT_FALSE(xxtea::DecryptContainer(Bytes{0, 0, 0, 0}, key).has_value());
    EXPECT_FALSE(xxtea::DecryptContainer(Bytes{1, 0, 0, 0}, key).has_value());
    EXPECT_FALSE(xxtea::DecryptContainer(Bytes{0xFF, 0xFF, 0xFF, 0xFF}, key).has_value());
    EXPECT_FALSE(xxtea::DecryptContainer(Bytes{7}, key).has_value());
}

TEST(XxteaContainer, TrailingPartialWordIsZeroPadded) {
    const auto key = xxtea::MakeKey("pad");
    // Find a file whose last byte is zero; cutting it off must not change the result.
    for (std::uint32_t seed = 0; seed < 100000; ++seed) {
        Bytes plain = {static_cast<std::uint8_t>(seed), static_cast<std::uint8_t>(seed >> 8),
                       static_cast<std::uint8_t>(seed >> 16), 1, 2, 3};
        Bytes file = xxtea::EncryptContainer(plain, key);
        if (file.back() != 0) continue;
        file.pop_back();
        EXPECT_EQ(xxtea::DecryptContainer(file, key), plain);
        return;
    }
    FAIL() << "no file ending in a zero byte found";
}

class EncryptKeyTest : public ::testing::Test {
protected:
    void TearDown() override { Encrypt::SetKeyProvider({}); }
};

TEST_F(EncryptKeyTest, ProviderIsAskedOnceOnFirstUse) {
    int calls = 0;
    Encrypt::SetKeyProvider([&] {
        ++calls;
        return std::string("from content");
    });
    EXPECT_EQ(calls, 0);
    const Bytes plain = B("local x = 1");
    const Bytes file = Encrypt::EnOneLua(plain);
    EXPECT_EQ(Encrypt::DeEnOneLua(file), plain);
    EXPECT_EQ(Encrypt::DeEnOneJson(file), plain);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(file, xxtea::EncryptContainer(plain, xxtea::MakeKey("from content")));
}

TEST_F(EncryptKeyTest, SetKeyWinsAndMissingKeyIsAnError) {
    Encrypt::SetKeyProvider({});
    EXPECT_THROW(Encrypt::key(), std::runtime_error);
    Encrypt::SetKey("tool key");
    EXPECT_EQ(Encrypt::key(), "tool key");
    EXPECT_FALSE(Encrypt::DeEnOneLua(B("plain text, not a container")).has_value());
}

TEST(RemoveBOMRetByte, Cases) {
    struct Case {
        std::optional<Bytes> in;
        std::optional<Bytes> out;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {Bytes{}, Bytes{}},
        {Bytes{0xEF, 0xBB, 0xBF}, Bytes{0xEF, 0xBB, 0xBF}},  // just the mark: unchanged
        {Bytes{0xEF, 0xBB, 0xBF, 0x41}, Bytes{0x41}},
        {Bytes{0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 0x41}, Bytes{0xEF, 0xBB, 0xBF, 0x41}},  // exactly one mark
        {Bytes{0xEF, 0xBB, 0x41, 0x42}, Bytes{0xEF, 0xBB, 0x41, 0x42}},
        {Bytes{0x41, 0x42}, Bytes{0x41, 0x42}},
    };
    auto asText = [](const std::optional<Bytes>& b) -> std::optional<std::string> {
        if (!b) return std::nullopt;
        return std::string(b->begin(), b->end());
    };
    for (const auto& c : cases) {
        auto in = asText(c.in);
        EXPECT_EQ(Common::RemoveBOMRetByte(in ? std::optional<std::string_view>(*in) : std::nullopt), asText(c.out));
    }
}

class EncryptFilesTest : public ::testing::Test {
protected:
    void Put(const std::string& name, const Bytes& bytes) {
        std::ofstream(m_dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    testsupport::TempDir m_tmp{"encrypt-files"};
    fs::path m_dir = m_tmp.path();
};

TEST_F(EncryptFilesTest, MissingFilesAreAbsent) {
    EXPECT_FALSE(Encrypt::LoadText(m_dir / "none.txt").has_value());
    EXPECT_FALSE(Encrypt::BLoadText(m_dir / "none.txt").has_value());
}

TEST_F(EncryptFilesTest, LoadTextDropsByteOrderMarks) {
    struct Case {
        Bytes file;
        std::string text;
    };
    const Case cases[] = {
        {{0xEF, 0xBB, 0xBF, 'h', 'i'}, "hi"},
        {{'h', 'i'}, "hi"},
        {{}, ""},
        {{0xFF, 0xFE, 'h', 0, 0xAC, 0x20}, "h\xe2\x82\xac"},              // UTF-16LE, euro sign
        {{0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}, "\xf0\x9f\x98\x80"},     // UTF-16BE, surrogate pair
    };
    for (const auto& c : cases) {
        Put("t.txt", c.file);
        EXPECT_EQ(Encrypt::LoadText(m_dir / "t.txt"), c.text);
        EXPECT_EQ(Encrypt::BLoadText(m_dir / "t.txt"), c.file);
    }
}

TEST_F(EncryptFilesTest, WriteTextReplacesWholeFile) {
    const fs::path file = m_dir / "out.txt";
    Encrypt::WriteText(file, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    Encrypt::WriteText(file, std::string_view("\xe2\x82\xac"));
    EXPECT_EQ(Encrypt::BLoadText(file), (Bytes{0xE2, 0x82, 0xAC}));  // no mark, nothing left over
    EXPECT_THROW(Encrypt::WriteText(m_dir / "no" / "such" / "dir.txt", std::string_view("x")), std::runtime_error);
}

}  // namespace
}  // namespace ardel
