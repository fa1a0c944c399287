#include "core/image_cache_hook.h"

#include <utility>

namespace ardel::core {

namespace {
std::function<void()>& Release() {
    static std::function<void()> release;
    return release;
}
}  // namespace

void SetImageCacheRelease(std::function<void()> release) { Release() = std::move(release); }

void ReleaseImageCaches() {
    if (!Release()) return;
    // A copy, so a release that replaces itself stays alive while it runs.
    auto release = Release();
    release();
}

}  // namespace ardel::core
