#include "core/click_sound.h"

#include <utility>

namespace ardel::core {

namespace {
ClickSoundPlayer& Player() {
    static ClickSoundPlayer player;
    return player;
}
}  // namespace

void SetClickSoundPlayer(ClickSoundPlayer player) { Player() = std::move(player); }

void PlayClickSound(const std::string& name, float volume) {
    if (name.empty() || !Player()) return;
    // A copy, so a player that replaces itself while playing stays alive.
    ClickSoundPlayer player = Player();
    player(name, volume);
}

}  // namespace ardel::core
