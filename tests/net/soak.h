#pragma once
// Shared by the soak tests: the short or long form (ARDEL_SOAK=long), and
// memory figures (the allocator's in-use bytes and the resident set).
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace ardel::soak {

inline bool Long() {
    const char* v = std::getenv("ARDEL_SOAK");
    return v && std::string_view(v) == "long";
}

// shortForm normally; longForm with ARDEL_SOAK=long.
inline long Size(long shortForm, long longForm) { return Long() ? longForm : shortForm; }

// A sanitizer's allocator replaces malloc: its in-use figure and the resident
// set then measure the sanitizer (quarantine, shadow), not us.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kMemoryMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kMemoryMeasured = false;
#else
inline constexpr bool kMemoryMeasured = true;
#endif
#else
inline constexpr bool kMemoryMeasured = true;
#endif

struct Memory {
    std::int64_t inUse = 0;  // bytes the allocator has handed out and not had back
    std::int64_t rss = 0;    // resident bytes
};

inline Memory Measure() {
    Memory m;
    struct mallinfo2 info = mallinfo2();
    m.inUse = static_cast<std::int64_t>(info.uordblks + info.hblkhd);
    std::ifstream statm("/proc/self/statm");
    std::int64_t pages = 0, resident = 0;
    if (statm >> pages >> resident) m.rss = resident * static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
    return m;
}

inline std::string Kib(std::int64_t bytes) { return std::to_string(bytes / 1024) + " KiB"; }

// How a memory figure line ends: whether its figures are checked.
inline const char* Checked() { return kMemoryMeasured ? "" : " (sanitizer build: allocator and RSS figures not checked)"; }

// One figure line for the lead to quote: "soak: <what>".
inline void Report(const std::string& line) {
    std::printf("soak: %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace ardel::soak
