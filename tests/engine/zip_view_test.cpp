// Archive headers whose declared sizes do not fit the bytes behind them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/zip_view.h"

namespace ardel::engine {
namespace {

std::span<const std::uint8_t> Span(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string RawDeflate(const std::string& plain) {
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, plain.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    zs.avail_in = static_cast<uInt>(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

void Put32(std::string& zip, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(v >> (8 * i));
}

// A one-entry archive whose entry holds `data` as DEFLATE data and declares
// `declared` bytes once inflated (both headers say so).
std::string DeflatedEntry(const std::string& data, std::uint32_t declared, std::uint32_t crc) {
    std::string zip = WriteStoredZip({{"A.txt", data}});
    const auto central = zip.find("PK\x01\x02");
    zip[8] = 8;  // method: deflated
    zip[central + 10] = 8;
    Put32(zip, 14, crc);
    Put32(zip, central + 16, crc);
    Put32(zip, 22, declared);
    Put32(zip, central + 24, declared);
    return zip;
}

std::uint32_t Crc(const std::string& s) {
    return static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

TEST(ZipViewSizesTest, DeclaredSizeMustFitTheCompressedBytes) {
    const std::string plain = "hello, hello, hello";
    const std::string packed = RawDeflate(plain);
    const auto most = static_cast<std::uint32_t>(packed.size() * 1032);
    struct Case {
        const char* what;
        std::uint32_t declared;
        bool parses;
    };
    const Case cases[] = {
        {"true size", static_cast<std::uint32_t>(plain.size()), true},
        {"the most its bytes can inflate to", most, true},
        {"one byte more than that", most + 1, false},
        {"four gigabytes", 0xFFFFFFF0u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string zip = DeflatedEntry(packed, c.declared, Crc(plain));
        EXPECT_EQ(ZipView::Parse(Span(zip)).has_value(), c.parses);
        auto bundle = AssetBundle::LoadFromMemory(zip);
        EXPECT_EQ(bundle != nullptr, c.parses);
        if (c.parses && c.declared != plain.size()) {
            EXPECT_THROW(bundle->LoadAsset("A"), AssetError);
        }
    }
    auto good = AssetBundle::LoadFromMemory(DeflatedEntry(packed, static_cast<std::uint32_t>(plain.size()), Crc(plain)));
    ASSERT_NE(good, nullptr);
    auto* text = dynamic_cast<TextAsset*>(good->LoadAsset("A").get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), plain);
    good->Unload(true);
}

// In a child process: caps the address space at what is mapped now plus
// `room`, reads the entry, and exits 0 when the read failed cleanly.
void ReadUnderCap(const std::string& zip, const ZipEntry& entry, rlim_t room) {
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
    rlimit limit{cap, cap};
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    auto bytes = ZipView::Read(Blob::Own(zip), entry);
    std::_Exit(bytes ? 1 : 0);
}

// Damaged data that claims nearly a gigabyte (a size its bytes could give)
// fails without that much memory: the address space is capped far below it.
TEST(ZipViewSizesTest, DamagedEntryFailsWithoutReservingItsDeclaredSize) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string zeros(1 << 20, '\0');  // a stored block header whose length check fails
    const std::string zip = DeflatedEntry(zeros, 1000u << 20, 0);
    auto view = ZipView::Parse(Span(zip));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->entries().size(), 1u);
    EXPECT_EXIT(ReadUnderCap(zip, view->entries()[0], 256u << 20), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ardel::engine
