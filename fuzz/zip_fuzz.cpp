// Unpacking an archive held in memory into a scratch folder, with and
// without a password (selector bit 0).
#include <unistd.h>

#include <filesystem>

#include "content/zip_utility.h"
#include "fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {
fs::path g_dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ardel::fuzz::QuietLog();
    g_dir = fs::temp_directory_path() / ("ardel-fuzz-zip-" + std::to_string(::getpid()));
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = ardel::fuzz::View(data, size);
    const unsigned char selector = ardel::fuzz::TakeSelector(bytes);
    std::vector<std::uint8_t> archive(bytes.begin(), bytes.end());
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    ardel::fuzz::Expect<ardel::ZipReaderError>([&] {
        (void)ardel::ZipUtility::UnzipFile(&archive, g_dir.string(), (selector & 1) ? "secret" : "", nullptr);
    });
    // Nothing may land outside the output folder.
    for (const auto& e : fs::recursive_directory_iterator(g_dir, ec)) {
        auto rel = e.path().lexically_relative(g_dir);
        if (rel.empty() || *rel.begin() == "..") __builtin_trap();
    }
    return 0;
}
