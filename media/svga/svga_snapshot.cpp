/*
 * Draws chosen frames of a movie into images without playing it. The constructor builds a private
 * engine holding a canvas and a player, loads the movie, then sets the screen to the view box,
 * whose size is known only after the load. Render puts one frame on the player's layers and
 * renders that scene; Sheet calls it for each frame of a range and copies the pixels into a grid.
 */
#include "media/svga/svga_snapshot.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/render/frame_renderer.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/ui_system.h"

namespace ardel::svga {

using namespace engine;

namespace {
constexpr int kMaxSide = 16384;
// Each frame on a sheet is drawn in full: a small view box would let a
// sheet of 16384 x 16384 pixels take millions of frames.
constexpr int kMaxSheetFrames = 4096;

// Rounds a view box side up to whole pixels, at least 1: 750.2 gives 751 and 0 gives 1. NaN and
// infinity are refused along with sides over kMaxSide.
int Side(float v) {
    if (!std::isfinite(v) || v > kMaxSide) throw std::invalid_argument("the movie's view box is too large to draw");
    // Checked before the conversion: a float outside int's range has no int value.
    return v <= 1 ? 1 : static_cast<int>(std::ceil(v));
}
}  // namespace

SvgaSnapshot::SvgaSnapshot(std::string_view fileBytes)
    : m_engine(std::make_unique<Engine>(std::make_unique<FixedClock>(SvgaPlayer::kFrameWait))) {
    SceneObject* canvas = m_engine->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* obj = m_engine->CreateObject("SvgaPlayer", canvas);
    auto* rect = obj->AddComponent<RectNode>();
    // The player's top-left at the screen's top-left: the layers hang from it.
    rect->SetAnchorMin({0, 1});
    rect->SetAnchorMax({0, 1});
    rect->SetPivot({0, 1});
    rect->SetAnchoredPosition({0, 0});
    m_player = obj->AddComponent<SvgaPlayer>();
    m_player->LoadSvgaFileData(fileBytes);
    // Not null here: the load throws for a movie without params.
    const auto* params = m_player->MovieParams();
    m_width = Side(params->viewboxwidth());
    m_height = Side(params->viewboxheight());
    m_engine->SetScreenSize(m_width, m_height);
}

SvgaSnapshot::~SvgaSnapshot() = default;

const render::Image& SvgaSnapshot::Render(int frame) {
    if (frame < 0 || frame >= frameCount()) {
        throw std::out_of_range("frame " + std::to_string(frame) + " is not in the movie (frames 0-" +
                                std::to_string(frameCount() - 1) + ")");
    }
    // Layout first, so that the layers' world positions are those of the screen.
    UiSystem::Of(*m_engine).Rebuild();
    m_player->DrawFrame(frame);
    // Run again so that the layout takes in what DrawFrame changed on the layers before the scene
    // is rendered.
    UiSystem::Of(*m_engine).Rebuild();
    return render::FrameRenderer::Of(*m_engine).Render();
}

render::Image SvgaSnapshot::Sheet(int first, int last, int columns) {
    if (last < first) throw std::invalid_argument("the frame range is empty");
    // Widened first, since a range of 0 to INT_MAX holds one frame more than an int can count.
    const long long frames = static_cast<long long>(last) - first + 1;
    if (frames > kMaxSheetFrames) {
        throw std::invalid_argument("a sheet lays out at most " + std::to_string(kMaxSheetFrames) + " frames, not " +
                                    std::to_string(frames));
    }
    const int n = static_cast<int>(frames);
    // Without a column count the grid is made nearly square: 10 frames give 4 columns, and the
    // rounded-up division below gives 3 rows.
    if (columns <= 0) columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    columns = std::min(columns, n);
    const int rows = (n + columns - 1) / columns;
    if (static_cast<long long>(columns) * m_width > kMaxSide || static_cast<long long>(rows) * m_height > kMaxSide) {
        throw std::invalid_argument("a sheet of " + std::to_string(n) + " frames of " + std::to_string(m_width) + "x" +
                                    std::to_string(m_height) + " is larger than " + std::to_string(kMaxSide) +
                                    " pixels a side; give fewer frames");
    }
    render::Image sheet(columns * m_width, rows * m_height);
    for (int i = 0; i < n; ++i) {
        const render::Image& frame = Render(first + i);
        // Cells fill left to right, then down: with 4 columns of 100x80 frames, i = 6 lands in
        // column 2 of row 1, at (200, 80).
        const int x0 = (i % columns) * m_width, y0 = (i / columns) * m_height;
        for (int y = 0; y < m_height; ++y) {
            // Copied row by row because a sheet row spans several frames; this needs the frame's
            // rows packed at m_width pixels of 4 bytes.
            std::memcpy(sheet.row(y0 + y) + static_cast<std::size_t>(x0) * 4, frame.data() + static_cast<std::size_t>(y) * m_width * 4,
                        static_cast<std::size_t>(m_width) * 4);
        }
    }
    return sheet;
}

}  // namespace ardel::svga
