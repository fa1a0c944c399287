// PEM public keys, Base64 and key files. Selector (byte 0) modulo 5:
//   0  a PEM public key taken apart and installed;
//   1  URL-safe Base64 decoded (and re-encoded: the round trip must hold);
//   2  URL-safe Base64 decrypted under a session key;
//   3  an absolute URL taken apart;
//   4  a key file (a template whose Text widget holds the key) read.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/common_utils.h"
#include "core/config_text.h"
#include "fuzz/fuzz_support.h"
#include "net/crypto_helpers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ardel::fuzz::QuietLog();
    ardel::AESHelper::InitCore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = ardel::fuzz::View(data, size);
    const unsigned selector = ardel::fuzz::TakeSelector(bytes) % 5u;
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
            case 4: {
                static const std::filesystem::path file =
                    std::filesystem::temp_directory_path() / ("ardel-fuzz-key-" + std::to_string(::getpid()) + ".template.json");
                struct Removed {
                    ~Removed() {
                        std::error_code ec;
                        std::filesystem::remove(file, ec);
                    }
                } removed;
                std::ofstream(file, std::ios::binary | std::ios::trunc)
                    .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                (void)ardel::KeyFromTemplateFile(file);
                break;
            }
            default: {
                auto url = ardel::Common::GetPathAndQueryFromURL(bytes);
                if (url.PathAndQuery != url.AbsolutePath + url.Query) __builtin_trap();
                break;
            }
        }
    });
    return 0;
}
