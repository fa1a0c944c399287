// The click sound of UI listeners. The UI toolkit and the audio manager live
// in folders that may not include each other, so the audio side installs its
// player here and the toolkit asks for sounds by name.
#pragma once

#include <functional>
#include <string>

namespace ardel::core {

using ClickSoundPlayer = std::function<void(const std::string& name, float volume)>;

// Replaces the player (an empty function removes it). Main thread only.
void SetClickSoundPlayer(ClickSoundPlayer player);

// Plays `name` at `volume` through the installed player; without one, or for
// an empty name, nothing plays.
void PlayClickSound(const std::string& name, float volume);

}  // namespace ardel::core
