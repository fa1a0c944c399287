// The WebSocket client's URL parsing.
#include <stdexcept>

#include "engine/net/websocket_client.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ardel::fuzz::Expect<std::invalid_argument>([&] {
        auto url = ardel::engine::ParseWebSocketUrl(ardel::fuzz::View(data, size));
        // A URL that parses must have a host, a port and a target starting with a slash; emptiness
        // is tested first because front() needs a character.
        if (url.host.empty() || url.port.empty() || url.target.empty() || url.target.front() != '/') __builtin_trap();
    });
    return 0;
}
