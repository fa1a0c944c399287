#pragma once
// GifraImage: a raw-image view that shows a picture given by URL. A URL
// ending in ".gif" is decoded into frames and animated by their own delays;
// any other URL is a still image (PNG or JPEG). Downloads are kept as files
// in the persistent data folder (named from the URL, see gif_files.h) and
// read from there later; decoded data is also kept in class-wide caches.
//
//   view->OnLoadedEnd([](const std::string&) { ... });
//   view->SetGifOrPngFromUrl("http://host/a.gif", true, false);
//
// The last URL asked for is the one the view ends up showing, however the
// loads in between overlap.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/assets/gif_codec.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/tasks/frame_task.h"
#include "engine/ui/aspect_ratio_fitter.h"
#include "engine/ui/object_ref.h"
#include "engine/ui/raw_image.h"

namespace ardel::engine {
class WebLoad;
}

namespace ardel::gif {

struct GifDataConfig;

class GifraImage : public engine::Component {
public:
    enum class State { None = 0, Loading = 1, Ready = 2, Playing = 3, Pause = 4 };
    // Degrees a second the view turns while a GIF loads, with m_rotateOnLoading.
    static constexpr float kLoadingTurnSpeed = 30;

    // Scene fields name them by a path relative to the view's object.
    engine::ObjectRef<engine::RawImage> m_rawImage;
    engine::ObjectRef<engine::AspectRatioFitter> m_imgAspectCtrl;
    engine::FilterMode m_filterMode = engine::FilterMode::Bilinear;
    engine::TextureWrapMode m_wrapMode = engine::TextureWrapMode::Clamp;
    std::string m_loadOnStartUrl;
    std::optional<std::string> m_loadingUrl;
    std::optional<std::string> m_inUseUrl;
    bool m_rotateOnLoading = false;
    bool m_outputDebugLog = false;
    std::shared_ptr<engine::Texture> m_loadingTexture;
    std::vector<engine::GifFrame> m_gifTextureList;
    double m_delayTime = 0;
    std::int32_t m_gifTextureIndex = 0;
    std::int32_t m_nowLoopCount = 0;
    std::optional<std::string> m_urlParam;
    std::optional<std::string> m_saveFileParam;
    std::function<void(const std::string&)> m_onLoaded;

    State nowState() const { return m_state; }
    std::int32_t loopCount() const { return m_loopCount; }
    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    engine::RawImage* RImage() const { return m_rawImage.Get(sceneObject()); }
    engine::AspectRatioFitter* AspectFitter() const { return m_imgAspectCtrl.Get(sceneObject()); }

    // Class-wide caches keyed by the full local file path.
    static std::map<std::string, std::string>& cacheImgFile();
    static std::map<std::string, std::shared_ptr<engine::Texture2D>>& cacheFirstTexureFile();
    static std::map<std::string, std::shared_ptr<engine::Texture2D>>& cachePngTexureFile();
    // Destroys the cached textures (also ones a view may still show) and
    // empties both texture caches; the GIF bytes stay.
    static void UnLoadCache();

    // autoPlay starts a GIF the view loads itself; loadReward sends a GIF
    // through the GifraManager queue (which always plays it).
    void SetGifOrPngFromUrl(const std::string& url, bool autoPlay, bool loadReward);
    void SetUrlParams(std::optional<std::string> urlParam, std::optional<std::string> saveFileParam);
    void OnLoadedEnd(std::function<void(const std::string&)> callback) { m_onLoaded = std::move(callback); }
    void Play();
    void Pause();
    void Resume();
    void Stop();
    // Shows the placeholder (or nothing); with resetState the state becomes None.
    void Clear(bool resetState);
    // The local file of a URL for this view's save parameter.
    std::string LocalFile(const std::string& url) const;

    // The load steps, public for scripts that drive them one by one.
    engine::FrameTask SetGifFromUrlTask(std::string url, bool autoPlay, bool loadReward);
    engine::FrameTask SetPngFromUrlTask(std::string url);
    engine::FrameTask LoadFromWeb(std::string url, std::string localFile, bool autoPlay);
    engine::FrameTask LoadFromFile(std::string localFile, bool autoPlay);
    engine::FrameTask LoadPngFromWeb(std::string url, std::string localFile);
    // With url, a cached file that is not an image is removed and fetched from it again.
    void LoadPngFromFile(const std::string& localFile, const std::optional<std::string>& url = std::nullopt);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // The request for url; none when the URL is refused (logged, the load ended).
    std::unique_ptr<engine::WebLoad> StartDownload(const std::string& url);
    void TakeRawImage();
    // The cached bytes and file of a load that did not decode.
    static void ForgetCachedFile(const std::string& localFile);
    void Show(std::shared_ptr<engine::Texture> texture);
    void LoadImageEnd();
    void AskForWanted();
    void OnDecoded(const std::string& localFile, bool autoPlay, const std::vector<engine::GifFrame>* frames, int loops,
                   int w, int h);
    void OnQueued(const std::shared_ptr<GifDataConfig>& config);
    engine::GifDecodeOptions DecodeOptions() const;
    engine::FrameTask DecodeTask(const std::string& bytes, const std::string& localFile, bool autoPlay);

    State m_state = State::None;
    // Set while a GIF loads from the cache file: the URL to fetch it from if the file is damaged.
    std::optional<std::string> m_loadingFromFileUrl;
    std::int32_t m_loopCount = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};

// LodingGif: a loading indicator that loops one fixed GIF of the persistent
// data folder at 20 frames a second, whatever the file's own delays.
class LodingGif : public engine::Component {
public:
    static constexpr const char* kFileName = "/5cb8af88b5f04d0192708ee2a3ba7a31.gif";
    static constexpr float kFrameTime = 0.05f;

    engine::Handle<engine::RawImage> rawImage;
    std::vector<engine::GifFrame> gifTextures;
    std::int32_t index = -1;
    float timer = 0;

    void Awake() override;
    void Update() override;
};

// Registers GifraImage, GifraManager and LodingGif, and installs the image
// cache release that the resource manager's destruction runs.
void RegisterGifClasses();

}  // namespace ardel::gif
