// PEM public keys and Base64. Selector (byte 0) modulo 4:
//   0  a PEM public key taken apart and installed;
//   1  URL-safe Base64 decoded (and re-encoded: the round trip must hold);
//   2  URL-safe Base64 decrypted under a session key;
//   3  an absolute URL taken apart.
#include <stdexcept>

#include "core/common_utils.h"
#include "fuzz/fuzz_support.h"
#include "net/crypto_helpers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ardel::fuzz::QuietLog();
    ardel::AESHelper::InitCore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = ardel::fuzz::View(data, size);
    const unsigned selector = ardel::fuzz::TakeSelector(bytes) % 4u;
    ardel::fuzz::Expect<std::invalid_argument, std::runtime_error>([&] {
        switch (selector) {
            case 0: {
                auto [modulus, exponent] = ardel::RSAHelper::ConvertFromPemPublicKey(bytes);
                if (modulus.size() != 128 && modulus.size() != 256) __builtin_trap();
                if (exponent.size() != 3) __builtin_trap();
                ardel::RSAHelper::InitKey(bytes);
                (void)ardel::RSAHelper::Encrypt("probe");
                break;
            }
            case 1: {
                std::string plain = ardel::Common::URLBase64Decode(bytes);
                if (ardel::Common::URLBase64Decode(ardel::Common::URLBase64Encode(plain)) != plain) __builtin_trap();
                break;
            }
            case 2: (void)ardel::AESHelper::AESDecryptWithURLBase64(bytes); break;
            default: {
                auto url = ardel::Common::GetPathAndQueryFromURL(bytes);
                if (url.PathAndQuery != url.AbsolutePath + url.Query) __builtin_trap();
                break;
            }
        }
    });
    return 0;
}
