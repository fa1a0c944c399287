// Both framings' unpacking: the sequenced reply frame (selector bit 0 clear)
// and the checksummed frame's checksum and byte helpers (bit 0 set).
#include <stdexcept>

#include "fuzz/fuzz_support.h"
#include "net/net_helper.h"
#include "net/vesk_net_helper.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ardel::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = ardel::fuzz::View(data, size);
    const unsigned char selector = ardel::fuzz::TakeSelector(bytes);
    ardel::fuzz::Expect<std::invalid_argument, std::out_of_range>([&] {
        if ((selector & 1) == 0) {
            auto reply = ardel::VeskNetHelper::UnpackMessage(bytes);
            (void)reply;
            // A number read at every offset a script might pass.
            for (std::int32_t off = -1; off <= static_cast<std::int32_t>(bytes.size()); ++off) {
                ardel::fuzz::Expect<std::invalid_argument, std::out_of_range>(
                    [&] { (void)ardel::VeskNetHelper::bytesToint(bytes, off); });
            }
            (void)ardel::VeskNetHelper::ParseSeqId(bytes);
        } else {
            (void)ardel::NetHelper::getCheckSum(bytes, bytes.size());
            (void)ardel::NetHelper::getCheckSum(bytes, bytes.size() + 7);
            (void)ardel::NetHelper::calcCRC(bytes);
            auto frame = ardel::NetHelper::PackMessageAt(bytes, static_cast<std::int32_t>(size), 1700000000000);
            if (frame.size() < bytes.size()) __builtin_trap();
            (void)ardel::NetHelper::ConnectBytes(bytes, frame);
        }
    });
    return 0;
}
