// The HTTP client's header handling: response header lines as the transfer
// receives them, then the cache's decision on the response. Both live in
// the client's implementation file, which is compiled into this target
// (and so stands in for the library's copy of it).
#include "engine/net/http_client.cpp"  // NOLINT(bugprone-suspicious-include)
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = ardel::fuzz::View(data, size);
    ardel::engine::HttpResponse response;
    response.body = "body";
    // The transfer hands over one line at a time, each with its line end.
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        std::size_t n = end == std::string_view::npos ? bytes.size() : end + 1;
        std::string line(bytes.substr(0, n));
        bytes.remove_prefix(n);
        ardel::engine::ReadHeaderLine(line, response);
    }
    auto fresh = ardel::engine::Freshness(response);
    if (fresh && fresh->count() < 0) __builtin_trap();
    (void)response.Header("etag");
    return 0;
}
