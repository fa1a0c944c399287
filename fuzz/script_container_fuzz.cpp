// The encrypted-script container: the length check and the decryption of
// whatever a hot-update download holds.
#include <span>

#include "content/encrypt.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ardel::fuzz::QuietLog();
    ardel::Encrypt::SetKey("fuzz-key");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto plain = ardel::Encrypt::DeEnOneLua(std::span<const std::uint8_t>(data, size));
    if (plain) {
        // What went in must come out of a round trip again.
        auto again = ardel::Encrypt::DeEnOneLua(ardel::Encrypt::EnOneLua(*plain));
        if (!again || *again != *plain) __builtin_trap();
    }
    return 0;
}
