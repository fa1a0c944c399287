#pragma once
// The release of the image views' cached textures, which the resource
// manager's destruction runs. The views (media/) and the resource manager
// (content/) may not include each other, so the media side installs the
// release here at registration. Main thread only.
#include <functional>

namespace ardel::core {

// Replaces the release (an empty function removes it).
void SetImageCacheRelease(std::function<void()> release);
// Runs the installed release; nothing without one.
void ReleaseImageCaches();

}  // namespace ardel::core
