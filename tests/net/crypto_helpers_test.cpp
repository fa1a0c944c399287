// The session crypto helpers: AESHelper's keys and ECB round trips (checked
// against OpenSSL itself), hmacHelper and RSAHelper with keys read from
// resources in a temporary content folder, RSA ciphertext decrypted by the
// openssl command-line tool, and HttpUtil's digest and clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "core/common_utils.h"
#include "engine/base/application.h"
#include "net/crypto_helpers.h"
#include "net/net_manager.h"
#include "support/net_peers.h"

namespace ardel {
namespace {

using ::testing::HasSubstr;

// Checks the crypto helpers against answers worked out elsewhere: known digests, direct OpenSSL
// calls and an openssl process. The helpers keep their keys in static state, so a test installs
// the key it needs first, and a refused key is checked by using the one installed before it. Key
// makes RSA pairs on demand and keeps them by size. ResourceKeys points the content path at a
// temporary folder, where Put writes the resources that InitCore then reads.
struct RsaKey {
    std::string publicPem;
    std::string privatePem;
};

RsaKey MakeRsaKey(unsigned bits) {
    EVP_PKEY* key = EVP_RSA_gen(bits);
    RsaKey out;
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(b, key);
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text has to be copied out before
    // BIO_free.
    long n = BIO_get_mem_data(b, &data);
    out.publicPem.assign(data, static_cast<std::size_t>(n));
    BIO_free(b);
    out.privatePem = testpeers::PemOf(key);
    EVP_PKEY_free(key);
    return out;
}

// A pair is generated at the first request for its size and reused after that. Map nodes do not
// move, so a returned reference stays valid when another size is added.
const RsaKey& Key(unsigned bits) {
    static std::map<unsigned, RsaKey> keys;
    auto it = keys.find(bits);
    if (it == keys.end()) it = keys.emplace(bits, MakeRsaKey(bits)).first;
    return it->second;
}

TEST(AESHelperTest, SessionKeyLengthsAndRoundTrips) {
    AESHelper::InitCore();
    // A copy, because the second InitCore below replaces the helper's key while this one is still
    // needed for comparison.
    const std::string key = AESHelper::GetKey();
    ASSERT_EQ(key.size(), 32u);
    for (char c : key) EXPECT_TRUE(c >= '1' && c <= '8') << c;
    EXPECT_EQ(AESHelper::IV, "");

    struct Case {
        std::string plain;
        std::size_t cipherBytes;
    };
    // Padding adds 1 to 16 bytes, so a text of whole blocks grows by a full block: 0 bytes give
    // 16, 15 give 16 and 16 give 32. The last text is 18 bytes in UTF-8 (two letters of 2 bytes
    // and an emoji of 4), hence 32.
    const Case cases[] = {{"", 16}, {"0123456789abcdef", 32}, {"fifteen bytes!!", 16}, {"héllo wörld 😀", 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        std::string ct = AESHelper::AESEncrypt(c.plain);
        EXPECT_EQ(ct.size(), c.cipherBytes);
        EXPECT_EQ(AESHelper::AESDecrypt(ct), c.plain);
        std::string text = AESHelper::AESEncryptWithURLBase64(c.plain);
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos) << text;
        EXPECT_EQ(AESHelper::AESDecryptWithURLBase64(text), c.plain);
    }
    // ECB under the key: the same block gives the same ciphertext, and
    // OpenSSL's own AES-256-ECB agrees.
    std::string ct = AESHelper::AESEncrypt("abc");
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    unsigned char out[32];
    int n1 = 0, n2 = 0;
    // ECB takes no IV, so the last argument is null.
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr);
    // Three bytes do not fill a block, so this call writes nothing (n1 = 0) and the final call
    // writes the one padded block (n2 = 16).
    EVP_EncryptUpdate(ctx, out, &n1, reinterpret_cast<const unsigned char*>("abc"), 3);
    EVP_EncryptFinal_ex(ctx, out + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_EQ(ct, std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n1 + n2)));

    EXPECT_THROW(AESHelper::AESDecrypt(std::string(15, 'x')), std::runtime_error) << "not whole blocks";
    AESHelper::InitCore();
    EXPECT_NE(AESHelper::GetKey(), key);
    EXPECT_THROW(AESHelper::AESDecrypt(ct), std::runtime_error) << "another key: bad padding";
}

class ResourceKeys : public ::testing::Test {
public:
    // The old path is read before the body replaces it, and the destructor puts it back so later
    // tests do not look in a deleted folder.
    ResourceKeys() : old(engine::Application::contentPath()) {
        engine::Application::SetContentPath(dir);
    }
    ~ResourceKeys() override {
        engine::Application::SetContentPath(old);
    }
    void Put(const std::string& path, const std::string& text) {
        // In nlohmann's braces a list of pairs that start with a string becomes an object and
        // other lists become arrays. The extra braces round the child and the component make each
        // an array of one.
        nlohmann::json t = {{"name", "key"},
                            {"children", {{{"name", "label"}, {"components", {{{"type", "Text"}, {"fields", {{"text", text}}}}}}}}}};
        testpeers::WriteFile(dir / "Resources" / (path + ".template.json"), t.dump());
    }
    // Declared before dir, which is initialised from it.
    testpeers::TempDir tmp{"keys"};
    std::filesystem::path dir = tmp.path();
    std::filesystem::path old;
};

TEST_F(ResourceKeys, HmacKeyFromTheResourceAndBothEncodings) {
    Put("Config/hmacKey", "Jefe");
    hmacHelper::InitCore();
    // Key and message are a published HMAC-SHA-256 test case. The two expectations spell the same
    // 32 bytes: hex 5bdcc1 is W9zB in Base64.
    EXPECT_EQ(hmacHelper::hmacEncrypt("what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(hmacHelper::hmacEncryptToBase64("what do ya want for nothing?"),
              "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");

    // Outside ASCII the two sign different bytes: UTF-8 against "?" for each character.
    Put("Other/key", "kéy");
    hmacHelper::InitCore("Other/key");
    EXPECT_EQ(hmacHelper::hmacEncrypt("héllo 😀"), "e9ea0fdd76071ccedfb5c612159805314769636a838e9dc30abe11938aca9061");
    EXPECT_EQ(hmacHelper::hmacEncryptToBase64("héllo 😀"), "MrSS+cDMtPGTuVF5OGHaAHyPjhR/Wh4HFzCYhvM+eEg=");

    // A missing resource, or one without a text label, keeps the old key.
    testpeers::WriteFile(dir / "Resources/Config/bare.template.json", R"({"name": "bare"})");
    // InitCore has to find the label text before it touches the stored key; otherwise these
    // failures would leave the helper without "kéy".
    EXPECT_THROW(hmacHelper::InitCore("Config/none"), std::runtime_error);
    EXPECT_THROW(hmacHelper::InitCore("Config/bare"), std::runtime_error);
    EXPECT_EQ(hmacHelper::m_core, "kéy");
}

TEST_F(ResourceKeys, RsaKeySizesAndTheFixedOffsets) {
    for (unsigned bits : {1024u, 2048u}) {
        SCOPED_TRACE(bits);
        const auto& key = Key(bits);
        auto [modulus, exponent] = RSAHelper::ConvertFromPemPublicKey(key.publicPem);
        EXPECT_EQ(modulus.size(), bits / 8);
        // The length is given because the exponent 65537 (01 00 01) has a zero byte in the middle,
        // where a plain C string would end.
        EXPECT_EQ(exponent, std::string("\x01\x00\x01", 3));
        // DER puts a zero byte before a number whose top bit is set. An offset one byte too early
        // would land on that zero and fail here.
        EXPECT_NE(static_cast<unsigned char>(modulus[0]) & 0x80, 0) << "the modulus starts at its top byte";

        Put("Config/rsaKey", key.publicPem);
        RSAHelper::InitCore();
        // This ciphertext is the one decrypted below with the resource's private key, which shows
        // that the second argument does not choose the key.
        std::string a = RSAHelper::Encrypt("secret text", "ignored");
        std::string b = RSAHelper::Encrypt("secret text");
        EXPECT_NE(a, b) << "PKCS#1 v1.5 padding is random";
        // Base64 without its padding: 1024 bits / 6 rounds up to 171 characters, 2048 / 6 to 342.
        EXPECT_EQ(a.size(), bits == 1024 ? 171u : 342u);
        // The padding takes at least 11 bytes of the block, leaving 117 for a 1024-bit key and 245
        // for a 2048-bit one.
        std::string most(bits / 8 - 11, 'm');
        EXPECT_NO_THROW(RSAHelper::Encrypt(most));
        EXPECT_THROW(RSAHelper::Encrypt(most + "m"), std::invalid_argument);

        // OpenSSL's command-line tool decrypts it under the private key.
        testpeers::WriteFile(dir / "priv.pem", key.privatePem);
        // The tool reads raw bytes, so the URL-style text is decoded first.
        testpeers::WriteFile(dir / "ct.bin", Common::URLBase64Decode(a));
        std::string cmd = "openssl pkeyutl -decrypt -inkey '" + (dir / "priv.pem").string() +
                          "' -pkeyopt rsa_padding_mode:pkcs1 -in '" + (dir / "ct.bin").string() + "' -out '" +
                          (dir / "pt.txt").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(dir / "pt.txt", std::ios::binary);
        std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(plain, "secret text");
    }
    // Windows line ends are accepted.
    std::string crlf;
    for (char c : Key(1024).publicPem) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    EXPECT_NO_THROW(RSAHelper::InitKey(crlf));
}

TEST(RSAHelperTest, RejectedKeysKeepThePreviousOne) {
    RSAHelper::InitKey(Key(1024).publicPem);
    const char* sizeError = "pem file content is incorrect, Only support the key size is 1024 or 2048";
    try {
        // A well-formed key, so its size is the only ground for refusing it.
        RSAHelper::InitKey(Key(4096).publicPem);
        ADD_FAILURE() << "a 4096-bit key was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), sizeError);
    }
    EXPECT_THROW(RSAHelper::InitKey("-----BEGIN PUBLIC KEY-----\n!!notbase64!!\n-----END PUBLIC KEY-----"),
                 std::invalid_argument);
    // 216 characters decode to 216 / 4 * 3 = 162 bytes, the DER length of a 1024-bit public key,
    // so a check of the length alone would let it through.
    EXPECT_THROW(RSAHelper::InitKey(std::string(216, 'A')), std::invalid_argument) << "162 zero bytes: no RSA key";
    EXPECT_TRUE(RSAHelper::hasKey());
    EXPECT_EQ(RSAHelper::Encrypt("x").size(), 171u) << "the 1024-bit key is still installed";
}

TEST(HttpUtilTest, DigestAndTime) {
    EXPECT_EQ(HttpUtil::GetMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    // Six bytes for five characters: the digest is taken over UTF-8, where é is two bytes.
    EXPECT_EQ(HttpUtil::GetMD5("héllo"), Crypto::MD5ByStrLen("héllo", 6));
    EXPECT_THROW(HttpUtil::GetMD5(std::nullopt), std::invalid_argument);
    auto before = std::time(nullptr);
    auto now = HttpUtil::NowUnix();
    auto after = std::time(nullptr);
    EXPECT_GE(now, before);
    EXPECT_LE(now, after + 1);
}

}  // namespace
}  // namespace ardel
