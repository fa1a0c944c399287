#pragma once
// Svga.SvgaExample: fetches a movie for the SvgaPlayer the scene names and
// plays it without end, logging its progress. The file is looked for in the
// persistent data folder under the last 16 characters of its name; when it
// is not there, the full path is asked of the web loader.
#include <string>

#include "engine/scene/component.h"
#include "engine/tasks/frame_task.h"
#include "engine/ui/object_ref.h"
#include "media/svga/svga_player.h"

namespace ardel::svga {

class SvgaExample : public engine::Component {
public:
    // The player it drives (a path relative to this object in scenes).
    engine::ObjectRef<SvgaPlayer> Player;

    static constexpr const char* kStartFile = "imag2.svga";
    static constexpr const char* kPauseFile = "image.svga";

    void Start() override;
    // Player.Play(0, c), c logging "Play complete.".
    void Play();
    // Stops the player, then loads "image.svga" the same way.
    void Pause();
    // The load sequence for file name `n`.
    void Load(const std::string& n);

    SvgaPlayer* player() const { return Player.Get(sceneObject()); }

private:
    SvgaPlayer& RequirePlayer() const;
    void PlayForever();
    engine::FrameTask FileTask(std::string local);
    engine::FrameTask WebTask(std::string path);
};

}  // namespace ardel::svga
