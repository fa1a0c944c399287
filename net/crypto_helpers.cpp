#include "net/crypto_helpers.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <stdexcept>
#include <vector>

#include "core/common_utils.h"
#include "core/config_text.h"
#include "engine/base/utf8.h"
#include "engine/assets/resources.h"

namespace ardel {

namespace {

std::string OpenSslError(const std::string& what) {
    unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (!e) return what;
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return what + ": " + buf;
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
    void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
    void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
    void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
    void operator()(BIGNUM* b) const { BN_free(b); }
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
template <class T>
using Owned = std::unique_ptr<T, CtxFree>;

std::string AesEcb(std::string_view in, const std::string& key, bool encrypt) {
    if (key.size() != 32) throw std::runtime_error("the AES key is not 32 bytes");
    Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::runtime_error("out of memory");
    auto k = reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, k, nullptr, encrypt ? 1 : 0) != 1)
        throw std::runtime_error(OpenSslError("AES init failed"));
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
    std::string out(in.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    auto o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1) {
        throw std::runtime_error(OpenSslError(encrypt ? "AES encryption failed" : "AES decryption failed"));
    }
    out.resize(static_cast<std::size_t>(n1 + n2));
    return out;
}

std::string Hmac(std::string_view key, std::string_view message) {
    Owned<EVP_MAC> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    if (!mac) throw std::runtime_error(OpenSslError("HMAC unavailable"));
    Owned<EVP_MAC_CTX> ctx(EVP_MAC_CTX_new(mac.get()));
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_END};
    // An empty key is valid HMAC; give OpenSSL a non-null pointer for it.
    static const unsigned char none = 0;
    const unsigned char* k = key.empty() ? &none : reinterpret_cast<const unsigned char*>(key.data());
    unsigned char out[EVP_MAX_MD_SIZE];
    std::size_t n = 0;
    if (!ctx || EVP_MAC_init(ctx.get(), k, key.size(), params) != 1 ||
        EVP_MAC_update(ctx.get(), reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
        EVP_MAC_final(ctx.get(), out, &n, sizeof out) != 1) {
        throw std::runtime_error(OpenSslError("HMAC failed"));
    }
    return std::string(reinterpret_cast<char*>(out), n);
}

std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string Base64(std::string_view bytes) { return Common::Base64Encode(bytes); }

// Standard Base64 with padding optional; anything outside the alphabet fails.
std::string Base64Decode(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    if (text.size() % 4 == 1) throw std::invalid_argument("pem file content is not valid Base64");
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned acc = 0;
    int bits = 0;
    for (char c : text) {
        int v = Common::Base64Value(c);
        if (v < 0) throw std::invalid_argument("pem file content is not valid Base64");
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xff));
        }
    }
    return out;
}

// Code points of UTF-8 text as ASCII: BMP characters outside ASCII become
// one "?", characters beyond it two (they are two UTF-16 units), and each
// ill-formed byte one.
std::string ToAscii(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const utf8::Step st = utf8::DecodeAt(s, i);
        if (!st.valid) out.append(st.length, '?');
        else out.append(st.cp >= 0x10000 ? "??" : "?");
        i += st.length;
    }
    return out;
}

}  // namespace

std::string KeyTextFromResource(std::string_view path) {
    auto file = engine::Resources::Resolve(path, engine::AssetKind::Template);
    if (file.empty()) throw std::runtime_error("the key resource \"" + std::string(path) + "\" is missing");
    return KeyFromTemplateFile(file);
}

// ------------------------------------------------------------------- AESHelper

void AESHelper::InitCore() {
    IV.clear();
    Key.clear();
    unsigned char random[32];
    if (RAND_bytes(random, sizeof random) != 1) throw std::runtime_error(OpenSslError("no random bytes"));
    // 256 is a multiple of 8, so the low three bits are uniform over 1..8.
    for (unsigned char r : random) Key.push_back(static_cast<char>('1' + (r & 7)));
    aesAlg = true;
}

std::string AESHelper::AESEncrypt(std::string_view plainStr) {
    if (!aesAlg) throw std::runtime_error("AESHelper.InitCore has not run");
    return AesEcb(plainStr, Key, true);
}

std::string AESHelper::AESEncryptWithURLBase64(std::string_view plainStr) {
    return Common::URLBase64Encode(AESEncrypt(plainStr));
}

std::string AESHelper::AESDecrypt(std::string_view encryptStr) {
    if (!aesAlg) throw std::runtime_error("AESHelper.InitCore has not run");
    return *Common::RemoveBOMRetString(AesEcb(encryptStr, Key, false));
}

std::string AESHelper::AESDecryptWithURLBase64(std::string_view encode) {
    return AESDecrypt(Common::URLBase64Decode(encode));
}

// ------------------------------------------------------------------ hmacHelper

void hmacHelper::InitCore(std::optional<std::string_view> path) {
    m_core = KeyTextFromResource(path.value_or("Config/hmacKey"));
}

std::string hmacHelper::hmacEncrypt(std::string_view message) {
    return Hex(Hmac(m_core.value_or(std::string()), message));
}

std::string hmacHelper::hmacEncryptToBase64(std::string_view message) {
    return Base64(Hmac(ToAscii(m_core.value_or(std::string())), ToAscii(message)));
}

// ------------------------------------------------------------------- RSAHelper

std::pair<std::string, std::string> RSAHelper::ConvertFromPemPublicKey(std::string_view pemFileConent) {
    std::string text(pemFileConent);
    for (std::string_view marker : {"-----BEGIN PUBLIC KEY-----", "-----END PUBLIC KEY-----"}) {
        if (auto pos = text.find(marker); pos != std::string::npos) text.erase(pos, marker.size());
    }
    std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    std::string der = Base64Decode(text);
    std::size_t modOffset, modLen, expOffset;
    if (der.size() == 162) {
        modOffset = 29, modLen = 128, expOffset = 159;
    } else if (der.size() == 294) {
        modOffset = 33, modLen = 256, expOffset = 291;
    } else {
        throw std::invalid_argument("pem file content is incorrect, Only support the key size is 1024 or 2048");
    }
    // The fixed offsets are only right for an RSA SubjectPublicKeyInfo; any
    // other structure of that length would give a meaningless key.
    auto p = reinterpret_cast<const unsigned char*>(der.data());
    Owned<EVP_PKEY> parsed(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
    ERR_clear_error();
    if (!parsed || EVP_PKEY_get_base_id(parsed.get()) != EVP_PKEY_RSA) {
        throw std::invalid_argument("pem file content is not an RSA public key");
    }
    return {der.substr(modOffset, modLen), der.substr(expOffset, 3)};
}

void RSAHelper::InitKey(std::string_view key) {
    auto [modulus, exponent] = ConvertFromPemPublicKey(key);
    auto bn = [](const std::string& bytes) {
        return Owned<BIGNUM>(
            BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), nullptr));
    };
    Owned<BIGNUM> n = bn(modulus), e = bn(exponent);
    Owned<OSSL_PARAM_BLD> bld(OSSL_PARAM_BLD_new());
    if (!n || !e || !bld || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
        throw std::runtime_error(OpenSslError("RSA key import failed"));
    }
    Owned<OSSL_PARAM> params(OSSL_PARAM_BLD_to_param(bld.get()));
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* pkey = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &pkey, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
        throw std::runtime_error(OpenSslError("RSA key import failed"));
    }
    rsa = std::shared_ptr<EVP_PKEY>(pkey, EVP_PKEY_free);
}

void RSAHelper::InitCore(std::optional<std::string_view> path) {
    InitKey(KeyTextFromResource(path.value_or("Config/rsaKey")));
}

std::string RSAHelper::Encrypt(std::string_view value, std::optional<std::string_view>) {
    if (!rsa) throw std::runtime_error("no RSA key is installed");
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, rsa.get(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
        throw std::runtime_error(OpenSslError("RSA init failed"));
    }
    std::size_t limit = static_cast<std::size_t>(EVP_PKEY_get_size(rsa.get()));
    if (value.size() + 11 > limit) {
        throw std::invalid_argument("too much data for the RSA key: " + std::to_string(value.size()) + " bytes, at most " +
                                    std::to_string(limit - 11));
    }
    std::size_t outLen = 0;
    auto in = reinterpret_cast<const unsigned char*>(value.data());
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &outLen, in, value.size()) != 1)
        throw std::runtime_error(OpenSslError("RSA encryption failed"));
    std::string out(outLen, '\0');
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &outLen, in, value.size()) != 1)
        throw std::runtime_error(OpenSslError("RSA encryption failed"));
    out.resize(outLen);
    return Common::URLBase64Encode(out);
}

}  // namespace ardel
