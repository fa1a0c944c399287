#pragma once
// The crypto that goes with server requests: AES-256-ECB under a random
// session key, HMAC-SHA256 under a key from the built-in resources, RSA
// (PKCS#1 v1.5) under a PEM public key. All through OpenSSL's EVP interfaces.
// Main thread only: the static key material is not guarded.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct evp_pkey_st;

namespace ardel {

// Reads the text of the first Text component of a built-in UI object
// template. Throws std::runtime_error when it is missing or has none.
std::string KeyTextFromResource(std::string_view path);

class AESHelper {
public:
    // A new session key (32 digits, each 1..8) and a new cipher.
    static void InitCore();
    static const std::string& GetKey() { return Key; }
    // Throw std::runtime_error before InitCore and for data that does not
    // decrypt under the key.
    static std::string AESEncrypt(std::string_view plainStr);
    static std::string AESEncryptWithURLBase64(std::string_view plainStr);
    static std::string AESDecrypt(std::string_view encryptStr);
    static std::string AESDecryptWithURLBase64(std::string_view encode);

    static inline std::string Key;
    static inline std::string IV;

private:
    static inline bool aesAlg = false;  // the cipher exists (made by InitCore)
};

class hmacHelper {
public:
    // The key text from the resource at path ("Config/hmacKey" when absent).
    // On failure the previous key stays.
    static void InitCore(std::optional<std::string_view> path = std::nullopt);
    // 64 lower-case hex digits.
    static std::string hmacEncrypt(std::string_view message);
    // 44 characters of standard Base64; key and message as ASCII, every
    // character outside it signed as "?".
    static std::string hmacEncryptToBase64(std::string_view message);

    static inline std::optional<std::string> m_core;
};

class RSAHelper {
public:
    // The PEM public key held by the resource at path ("Config/rsaKey" when
    // absent). On failure the previous key stays.
    static void InitCore(std::optional<std::string_view> path = std::nullopt);
    static void InitKey(std::string_view key);
    // URL-safe Base64 of the PKCS#1 v1.5 encryption of value under the
    // installed key; pemPublicKey is accepted and not used.
    static std::string Encrypt(std::string_view value, std::optional<std::string_view> pemPublicKey = std::nullopt);
    static bool hasKey() { return rsa != nullptr; }

    // Modulus and exponent (unsigned big-endian bytes) of a 1024- or 2048-bit
    // public key in PEM form. Public so that tests can check the offsets.
    static std::pair<std::string, std::string> ConvertFromPemPublicKey(std::string_view pemFileConent);

private:
    static inline std::shared_ptr<evp_pkey_st> rsa;
};

}  // namespace ardel
