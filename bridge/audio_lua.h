#pragma once

namespace ardel::lua {
// CS.AudioSource and CS.AudioListener (CS.AudioClip is bound with the other assets).
void RegisterAudioBindings();
}  // namespace ardel::lua
