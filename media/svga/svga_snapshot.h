#pragma once
// Frames of a movie drawn without an app: a private engine whose screen is
// the movie's view box, one canvas, an SvgaPlayer covering it, and the frame
// renderer. `ardel svga render` and the tests draw through it.
#include <memory>
#include <string_view>

#include "engine/render/image.h"
#include "engine/scene/engine.h"
#include "media/svga/svga_player.h"

namespace ardel::svga {

class SvgaSnapshot {
public:
    // Loads the file's bytes into the player (errors as LoadSvgaFileData's).
    explicit SvgaSnapshot(std::string_view fileBytes);
    ~SvgaSnapshot();
    SvgaSnapshot(const SvgaSnapshot&) = delete;
    SvgaSnapshot& operator=(const SvgaSnapshot&) = delete;

    int frameCount() const { return m_player->TotalFrame(); }
    // The view box, rounded up to whole pixels (at least 1).
    int width() const { return m_width; }
    int height() const { return m_height; }
    SvgaPlayer& player() { return *m_player; }
    engine::Engine& engine() { return *m_engine; }

    // Draws frame `frame` on every layer and renders the screen.
    // std::out_of_range for a frame outside the movie or a layer without it.
    const engine::render::Image& Render(int frame);
    // Frames first..last laid out left to right, top to bottom, `columns` a
    // row (0: about square). std::invalid_argument for more than 4096 frames
    // or when the sheet would be larger than an image may be.
    engine::render::Image Sheet(int first, int last, int columns = 0);

private:
    std::unique_ptr<engine::Engine> m_engine;
    SvgaPlayer* m_player = nullptr;
    int m_width = 1, m_height = 1;
};

}  // namespace ardel::svga
