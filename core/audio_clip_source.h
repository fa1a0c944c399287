// Audio clips by resource name for the audio manager. The resource manager
// and the audio manager live in folders that may not include each other, so
// the content side installs its loader here at registration.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/assets.h"

namespace ardel::core {

using AudioClipSource = std::function<std::shared_ptr<engine::AudioClip>(const std::string& name)>;

// Replaces the loader (an empty function removes it). Main thread only.
void SetAudioClipSource(AudioClipSource source);

// The clip of that name, or null when there is none (or no loader installed).
std::shared_ptr<engine::AudioClip> LoadAudioClip(const std::string& name);

}  // namespace ardel::core
