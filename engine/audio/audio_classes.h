#pragma once

namespace ardel::engine {
// AudioSource and AudioListener in the component registry (scene fields in docs/audio.md).
void RegisterAudioClasses();
}  // namespace ardel::engine
