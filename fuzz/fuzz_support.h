#pragma once
// Shared by the fuzz targets: the bytes as a view, a quiet log, and the one
// rule every target follows: the errors a parser documents are a normal
// outcome; anything else (another exception, a crash, a sanitizer report,
// a hang) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/log.h"

namespace ardel::fuzz {

inline std::string_view View(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The first byte picks a variant, the rest is the input.
inline unsigned char TakeSelector(std::string_view& bytes) {
    if (bytes.empty()) return 0;
    unsigned char s = static_cast<unsigned char>(bytes.front());
    bytes.remove_prefix(1);
    return s;
}

inline void QuietLog() {
    engine::Log::SetSink([](const engine::LogEntry&) {});
}

// Runs f; the listed exception types are accepted outcomes.
template <class... Accepted, class F>
void Expect(F&& f) {
    if constexpr (sizeof...(Accepted) == 0) {
        f();
    } else {
        [&]<class First, class... Rest>() {
            try {
                Expect<Rest...>(f);
            } catch (const First&) {
            }
        }.template operator()<Accepted...>();
    }
}

}  // namespace ardel::fuzz
