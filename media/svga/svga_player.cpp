/*
 * Turns a movie file into a stack of image layers under the player's object and steps them through
 * their frames. A load inflates, parses, decodes the images and builds the layers in that order,
 * each stage leaving its result in a member that the next one reads. Playback is one coroutine
 * task sharing the frame index, pass counters and playing flag with Play and Pause, which steer it
 * through those members. A load changes none of them.
 */
#include "media/svga/svga_player.h"

#include <iterator>
#include <sstream>
#include <stdexcept>

#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_node.h"
#include "media/svga/svga_reader.h"

namespace ardel::svga {

using namespace engine;

SvgaPlayer::SvgaPlayer() : m(std::make_shared<Material>("SvgaLayer", "Svga/Layer")) {}

void SvgaPlayer::Awake() {
    // The player sizes its own rect to the movie's view box.
    if (!transform().asRectNode()) sceneObject()->AddComponent<RectNode>();
}

const Svga::MovieParams* SvgaPlayer::MovieParams() const {
    // has_params is asked first because protobuf's params() gives a default record for an absent
    // field, which would pass for a movie of 0 frames.
    return m_movieEntity && m_movieEntity->has_params() ? &m_movieEntity->params() : nullptr;
}

std::int32_t SvgaPlayer::TotalFrame() const {
    const auto* params = MovieParams();
    return params ? params->frames() : 0;
}

void SvgaPlayer::LoadSvgaFileData(std::istream& svgaFileBuffer) {
    // From the start whatever has been read of it already: the header bytes
    // are skipped by position.
    svgaFileBuffer.clear();
    svgaFileBuffer.seekg(0, std::ios::beg);
    if (!svgaFileBuffer) throw std::runtime_error("the SVGA stream cannot be read from its start");
    std::string bytes((std::istreambuf_iterator<char>(svgaFileBuffer)), std::istreambuf_iterator<char>());
    if (svgaFileBuffer.bad()) throw std::runtime_error("the SVGA stream failed while being read");
    LoadSvgaFileData(std::string_view(bytes));
}

void SvgaPlayer::LoadSvgaFileData(std::string_view svgaFileBytes) {
    InflateSvgaFile(svgaFileBytes);
    GetMovieEntity();
    GetSpritesDic();
    InitialView();
}

void SvgaPlayer::InflateSvgaFile(std::string_view file) {
    // Inflated aside so that a failure leaves the last load's bytes.
    std::string inflated = SvgaReader::Inflate(file);
    m_inflatedBytes = std::move(inflated);
}

void SvgaPlayer::GetMovieEntity() {
    if (!m_inflatedBytes) return;
    // Parse throws before the assignment, so a movie that fails to parse leaves the previous one
    // in place.
    m_movieEntity = SvgaReader::Parse(*m_inflatedBytes);
}

void SvgaPlayer::GetSpritesDic() {
    SpriteImages = {};
    if (!m_movieEntity) return;
    // The reader checked what PNG headers declare; what was decoded counts too.
    std::int64_t pixels = 0;
    for (const auto& [key, bytes] : m_movieEntity->images()) {
        auto texture = std::make_shared<Texture2D>(key, 1, 1);
        // An undecodable image stays a 1x1 texture.
        texture->LoadImage(bytes);
        // One running total covers all the movie's images: a 300x200 texture adds 60000. The cast
        // comes before the product so that it is computed in 64 bits.
        SvgaReader::CountPixels(pixels, static_cast<std::int64_t>(texture->width()) * texture->height());
        const Rect rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
        SpriteImages[key] = std::make_shared<Sprite>(key, texture, rect, Vector2{0.5f, 0.5f}, 100.0f);
    }
}

void SvgaPlayer::InitialView() {
    for (SceneObject* child : sceneObject()->children()) engine().DestroyImmediate(child);
    _subSpritesList = {};

    const auto* params = MovieParams();
    if (!params) throw std::runtime_error("the SVGA movie has no params (view box and frame count)");
    RectNode* own = transform().asRectNode();
    if (!own) own = sceneObject()->AddComponent<RectNode>();
    own->SetSizeDelta({params->viewboxwidth(), params->viewboxheight()});

    const auto& sprites = m_movieEntity->sprites();
    for (int i = 0; i < sprites.size(); ++i) {
        const Svga::SpriteEntity& sprite = sprites[i];
        // Looked up before the layer is made, so a missing image leaves no
        // half-built layer (a blank quad) behind.
        auto found = SpriteImages.find(sprite.imagekey());
        if (found == SpriteImages.end()) {
            throw std::out_of_range("SVGA sprite " + std::to_string(i) + " names image '" + sprite.imagekey() +
                                    "', which the movie does not have");
        }
        SceneObject* layer = engine().CreateObject(sprite.imagekey(), sceneObject());
        auto* rect = layer->AddComponent<RectNode>();
        auto* image = layer->AddComponent<Image>();
        // A copy per layer keeps a change to one layer's material from reaching the others. With m
        // null the image keeps the material it has.
        if (m) image->SetMaterial(std::make_shared<Material>(m->name(), *m));
        auto* controller = layer->AddComponent<ShaderPropertyController>();
        image->SetSprite(found->second);
        rect->SetAnchorMin({0, 1});
        rect->SetAnchorMax({0, 1});
        rect->SetPivot({0, 1});
        rect->SetAnchoredPosition({0, 0});
        rect->SetLocalScale({1, 1, 1});
        const auto& texture = found->second->texture();
        rect->SetSizeDelta({static_cast<float>(texture->width()), static_cast<float>(texture->height())});
        controller->frameEntities.assign(sprite.frames().begin(), sprite.frames().end());
        _subSpritesList.emplace_back(controller);
    }
}

void SvgaPlayer::Play(std::int32_t times, std::function<void()> callback) {
    if (_isPlaying) return;
    m_playedCount = 0;
    m_loopCount = times;
    _isPlaying = true;
    // Pause only clears the flag, so an earlier task may still be waiting; with the flag set again
    // it would carry on beside the new one and advance the frames twice as fast. The flag is set
    // before StartTask because the first pass runs inside that call and would otherwise end after
    // one frame.
    StopAllTasks();
    StartTask(UpdateFrame(std::move(callback)), kFrameTaskName);
}

void SvgaPlayer::Pause() { _isPlaying = false; }

void SvgaPlayer::DrawFrame(int currentFrame) {
    for (const auto& layer : _subSpritesList) {
        if (auto* controller = layer.get()) controller->DrawFrame(currentFrame);
    }
}

// With 3 frames and 2 passes this draws 0, 1, 2, 0, 1, 2; the next turn finds the index at 3,
// counts the second pass and calls back, so the last frame also gets its full wait.
FrameTask SvgaPlayer::UpdateFrame(std::function<void()> callback) {
    while (true) {
        // Nothing to time the passes by: without this the passes of an
        // endless play would never wait.
        if (!MovieParams()) {
            _isPlaying = false;
            co_return;
        }
        if (m_loopCount != 0 && m_playedCount >= m_loopCount) co_return;
        // The test is >= because a shorter movie may have been loaded while the index stood past
        // its end.
        if (_currentFrame >= TotalFrame()) {
            _currentFrame = 0;
            ++m_playedCount;
            if (m_loopCount != 0 && m_playedCount >= m_loopCount) {
                // A Pause just before this pass still means no callback.
                const bool paused = !_isPlaying;
                // Cleared before the callback, so that a Play made inside it is not ignored.
                _isPlaying = false;
                if (callback && !paused) callback();
                co_return;
            }
        }
        DrawFrame(_currentFrame);
        // Advanced before the pause check, so a Play after a Pause goes on with the next frame.
        ++_currentFrame;
        if (!_isPlaying) co_return;
        co_await wait::Seconds{kFrameWait};
    }
}

}  // namespace ardel::svga
