#include "engine/anim/movie_player.h"

#include "engine/base/log.h"

namespace ardel::engine {

namespace {
class DesktopMoviePlayer final : public MoviePlayer {
public:
    bool Play(const std::string& path, Color, int, int) override {
        Log::Info("PlayFullScreenMovie: no movie player on this platform, not playing " + path);
        return false;
    }
};
DesktopMoviePlayer g_desktop;
MoviePlayer* g_player = &g_desktop;
}  // namespace

MoviePlayer& MoviePlayer::Current() { return *g_player; }
void MoviePlayer::SetCurrent(MoviePlayer* player) { g_player = player ? player : &g_desktop; }

}  // namespace ardel::engine
