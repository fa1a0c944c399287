#pragma once
// Svga.SvgaPlayer: shows an SVGA movie as a stack of UI image layers, one per
// sprite, and steps through its frames at a fixed 25 frames a second (the
// movie's own fps is not used) a given number of times, then calls back.
//
//   player->LoadSvgaFileData(file);          // inflate, parse, decode, build
//   player->Play(3, [] { Log::Info("done"); });
//
// Each layer is a child object named after its image key with an Image, a
// copy of the layer material `m` and a ShaderPropertyController; later
// layers draw over earlier ones. Failures of a load are thrown from the call.
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/tasks/frame_task.h"
#include "media/svga/shader_property_controller.h"
#include "media/svga/svga_records.h"

namespace ardel::svga {

class SvgaPlayer : public engine::Component {
public:
    // The wait between two frames, whatever the movie's fps.
    static constexpr double kFrameWait = 0.04;
    static constexpr const char* kFrameTaskName = "UpdateFrame";

    SvgaPlayer();

    // One sprite per entry of the movie's images, by image key.
    std::map<std::string, std::shared_ptr<engine::Sprite>> SpriteImages;
    // The layers, in sprite order.
    std::vector<engine::Handle<ShaderPropertyController>> _subSpritesList;
    // The layer material; each layer gets its own copy. Defaults to one with
    // the "Svga/Layer" shader.
    std::shared_ptr<engine::Material> m;
    std::int32_t _currentFrame = 0;
    bool _isPlaying = false;

    // Loads a movie from a readable, seekable stream (read from its start)
    // and rebuilds the layers. Does not start or stop playing.
    void LoadSvgaFileData(std::istream& svgaFileBuffer);
    // The same from the file's bytes in memory.
    void LoadSvgaFileData(std::string_view svgaFileBytes);

    // times: passes to play, 0 without end. Ignored while playing. The first
    // frame is drawn inside the call.
    void Play(std::int32_t times, std::function<void()> callback);
    // The frame task draws one more frame and ends; the callback is not called.
    void Pause();

    // Draws frame `currentFrame` on every layer, in list order.
    void DrawFrame(int currentFrame);

    const std::optional<std::string>& InflatedBytes() const { return m_inflatedBytes; }
    const Svga::MovieEntity* MovieEntity() const { return m_movieEntity.get(); }
    std::int32_t PlayedCount() const { return m_playedCount; }
    std::int32_t LoopCount() const { return m_loopCount; }
    // The movie's params, null without a movie or params.
    const Svga::MovieParams* MovieParams() const;
    // params.frames, 0 without a movie or params.
    std::int32_t TotalFrame() const;

    void Awake() override;

private:
    void InflateSvgaFile(std::string_view file);
    void GetMovieEntity();
    void GetSpritesDic();
    void InitialView();
    engine::FrameTask UpdateFrame(std::function<void()> callback);

    std::optional<std::string> m_inflatedBytes;
    std::unique_ptr<Svga::MovieEntity> m_movieEntity;
    std::int32_t m_playedCount = 0;
    std::int32_t m_loopCount = 0;
};

// Registers Svga.SvgaPlayer, Svga.SvgaExample and ShaderPropertyController.
void RegisterSvgaClasses();

}  // namespace ardel::svga
