/*
 * Loads the picture behind a URL into a raw image and steps GIF frames against scene time.
 * SetGifOrPngFromUrl records the wanted URL and starts a GIF or still-image task, which takes
 * bytes from the local file or the web, decodes them and finishes in LoadImageEnd. That step turns
 * m_loadingUrl into m_inUseUrl, runs the callback and starts over if the wanted URL has changed
 * meanwhile. Play then moves Ready to Playing, and Update advances the frames. The static caches
 * are shared between views and keyed by local path. A second, smaller component loops one local
 * GIF.
 */
#include "media/gif/gifra_image.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "engine/assets/image_codec.h"
#include "engine/base/application.h"
#include "engine/base/blob.h"
#include "engine/base/log.h"
#include "engine/net/web_loader.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "media/gif/gif_files.h"
#include "media/gif/gifra_manager.h"

namespace ardel::gif {

namespace {
// The match is case-sensitive and looks at the very end: "a.gif" passes, while "a.GIF" and
// "a.gif?v=1" take the still-image path. The size test comes first because size() - 4 would wrap
// around on a shorter string and compare would throw.
bool EndsWithGif(const std::string& url) {
    return url.size() >= 4 && url.compare(url.size() - 4, 4, ".gif") == 0;
}

// An entry can outlive its texture's destruction, so destroyed() keeps DestroyAsset from running
// on it again. The map is cleared last because the loop still reads its entries.
void DestroyCached(std::map<std::string, std::shared_ptr<engine::Texture2D>>& cache, const char* line) {
    for (auto& [path, texture] : cache) {
        if (texture && !texture->destroyed()) {
            engine::Log::Info(std::string(line) + path);
            texture->DestroyAsset();
        }
    }
    cache.clear();
}
}  // namespace

// Built on first use, so it does not depend on the start-up order of other statics. The map has no
// lock of its own, so its users must share one thread.
std::map<std::string, std::string>& GifraImage::cacheImgFile() {
    static std::map<std::string, std::string> cache;
    return cache;
}
std::map<std::string, std::shared_ptr<engine::Texture2D>>& GifraImage::cacheFirstTexureFile() {
    static std::map<std::string, std::shared_ptr<engine::Texture2D>> cache;
    return cache;
}
std::map<std::string, std::shared_ptr<engine::Texture2D>>& GifraImage::cachePngTexureFile() {
    static std::map<std::string, std::shared_ptr<engine::Texture2D>> cache;
    return cache;
}

void GifraImage::UnLoadCache() {
    DestroyCached(cachePngTexureFile(), "GifraImage cachePngTexureFile");
    DestroyCached(cacheFirstTexureFile(), "GifraImage cacheFirstTexureFile");
}

std::string GifraImage::LocalFile(const std::string& url) const { return LocalFilePath(url, m_saveFileParam).string(); }

// Set these before asking for a URL, since the load reads them when it builds the download address
// and the local path. SetGifOrPngFromUrl compares URLs alone, so new parameters do not reload a
// URL already in use.
void GifraImage::SetUrlParams(std::optional<std::string> urlParam, std::optional<std::string> saveFileParam) {
    m_urlParam = std::move(urlParam);
    m_saveFileParam = std::move(saveFileParam);
}

engine::GifDecodeOptions GifraImage::DecodeOptions() const {
    engine::GifDecodeOptions options;
    options.filterMode = m_filterMode;
    options.wrapMode = m_wrapMode;
    options.outputDebugLog = m_outputDebugLog;
    return options;
}

// A reference that already resolves wins; the object's own RawImage is the fallback. Running it in
// both Awake and Start also picks up a component added in between.
void GifraImage::TakeRawImage() {
    if (!RImage()) m_rawImage.Set(sceneObject()->GetComponent<engine::RawImage>());
}

void GifraImage::Show(std::shared_ptr<engine::Texture> texture) {
    if (auto* raw = RImage()) raw->SetTexture(std::move(texture));
}

void GifraImage::Awake() { TakeRawImage(); }

// An unset m_inUseUrl differs from an empty one, so even an empty wanted URL goes through one load
// that ends at once. Start makes the same test; if a load is already running, the m_loadingUrl
// check in SetGifOrPngFromUrl turns the second request into a no-op.
void GifraImage::OnEnable() {
    if (!m_inUseUrl || *m_inUseUrl != m_loadOnStartUrl) SetGifOrPngFromUrl(m_loadOnStartUrl, true, false);
}

void GifraImage::Start() {
    TakeRawImage();
    if (!m_inUseUrl || *m_inUseUrl != m_loadOnStartUrl) SetGifOrPngFromUrl(m_loadOnStartUrl, true, false);
}

// State None with m_loadingUrl set is a still image on its way, because SetPngFromUrlTask clears
// the state. A playing GIF matches neither case and keeps its state and URL, so it carries on
// after reactivation.
void GifraImage::OnDisable() {
    // Deactivation stops the load's frame tasks, so the load can never end:
    // forget it, and the next activation asks for the wanted URL again.
    if (m_state == State::Loading || (m_state == State::None && m_loadingUrl)) {
        m_loadingUrl.reset();
        m_state = State::None;
    }
}

void GifraImage::OnDestroy() {
    Clear(true);
}

void GifraImage::SetGifOrPngFromUrl(const std::string& url, bool autoPlay, bool loadReward) {
    // The wish is stored before the early returns, so a refused request is not lost. If GIF A is
    // loading and B, then C are asked for, this field ends as C; LoadImageEnd for A sees the
    // difference and loads C, and B is skipped.
    m_loadOnStartUrl = url;
    if ((m_inUseUrl && *m_inUseUrl == url) || (m_loadingUrl && *m_loadingUrl == url)) return;
    if (!sceneObject()->activeInHierarchy() || m_state == State::Loading) return;
    m_state = State::Loading;
    m_loadingUrl = url;
    // The old picture is about to be replaced. If this load is cut off by deactivation, a request
    // for the former URL must load it again instead of matching here as already in use.
    m_inUseUrl.reset();
    // An empty URL ends at once, inside this call, so the callback runs before the caller gets
    // control back. Without a placeholder the former picture stays up.
    if (url.empty()) {
        if (m_loadingTexture) Show(m_loadingTexture);
        LoadImageEnd();
        return;
    }
    if (EndsWithGif(url)) {
        StartTask(SetGifFromUrlTask(url, autoPlay, loadReward), "SetGifFromUrlTask");
    } else {
        StartTask(SetPngFromUrlTask(url), "SetPngFromUrlTask");
    }
}

engine::FrameTask GifraImage::SetGifFromUrlTask(std::string url, bool autoPlay, bool loadReward) {
    // The state stays Loading during a GIF load, which lets Update turn the view and makes
    // SetGifOrPngFromUrl hold back further requests.
    Clear(false);
    if (loadReward) {
        // The request can wait in the queue longer than the view lives, so the callback holds a
        // handle and tests it instead of capturing this.
        engine::Handle<GifraImage> self(this);
        try {
            GifraManager::GetInstance()->EnterGifUrl(url, m_urlParam, m_saveFileParam, this,
                                                     [self](const std::shared_ptr<GifDataConfig>& config) {
                                                         if (auto* view = self.get()) view->OnQueued(config);
                                                     });
        } catch (const std::exception& e) {
            // No scene root for the manager: the load ends as a failed one, not in Loading for good.
            engine::Log::Error(std::string("File load error.\n") + e.what());
            LoadImageEnd();
        }
        co_return;
    }
    const std::string localFile = LocalFile(url);
    // Holding the URL here allows one fallback from file to web. The failure paths take it out
    // with std::exchange, so a second failure finds nothing and ends the load.
    m_loadingFromFileUrl = LocalFileExists(localFile) ? std::optional<std::string>(url) : std::nullopt;
    engine::FrameTask load = m_loadingFromFileUrl ? LoadFromFile(localFile, autoPlay) : LoadFromWeb(url, localFile, autoPlay);
    co_await std::move(load);
    co_await engine::wait::NextFrame{};
}

// A null config is a failed request. Otherwise the frame list is copied but its textures stay
// shared with the manager's cache. LoadImageEnd must come before Play, which accepts no state but
// Ready.
void GifraImage::OnQueued(const std::shared_ptr<GifDataConfig>& config) {
    if (!config) {
        LoadImageEnd();
        return;
    }
    m_gifTextureList = config->gifTextures;
    m_loopCount = config->loopCount;
    m_width = config->width;
    m_height = config->height;
    if (m_rotateOnLoading) transform().SetLocalEulerAngles({0, 0, 0});
    LoadImageEnd();
    Play();
}

// On null the load has already been ended here, so callers just return. A second LoadImageEnd
// would copy the emptied m_loadingUrl into m_inUseUrl and ask for the wanted URL again.
std::unique_ptr<engine::WebLoad> GifraImage::StartDownload(const std::string& url) {
    try {
        return std::make_unique<engine::WebLoad>(DownloadUrl(url, m_urlParam));
    } catch (const std::invalid_argument& e) {
        engine::Log::Error(std::string("File load error.\n") + e.what());
        LoadImageEnd();
        return nullptr;
    }
}

engine::FrameTask GifraImage::LoadFromWeb(std::string url, std::string localFile, bool autoPlay) {
    engine::Log::Error("SetGifOrPngFromUrl LoadFromWeb ");
    std::unique_ptr<engine::WebLoad> load = StartDownload(url);
    if (!load) co_return;
    if (!load->isDone()) co_await load->wait();
    if (!load->ok()) {
        engine::Log::Error("File load error.\n" + load->error());
        LoadImageEnd();
        co_return;
    }
    const std::string bytes = load->bytes();
    load.reset();
    // A failed write does not stop the display, since decoding uses the bytes in memory. The next
    // load goes by the file's existence, though, and downloads again if there is none.
    if (!WriteLocalFile(localFile, bytes)) engine::Log::Warning("GifraImage cannot write " + localFile);
    cacheImgFile().emplace(localFile, bytes);
    engine::FrameTask decode = DecodeTask(bytes, localFile, autoPlay);
    co_await std::move(decode);
}

engine::FrameTask GifraImage::LoadFromFile(std::string localFile, bool autoPlay) {
    engine::Log::Error("SetGifOrPngFromUrl LoadFromFile ");
    std::optional<std::string> bytes;
    if (auto it = cacheImgFile().find(localFile); it != cacheImgFile().end()) {
        bytes = it->second;
    } else {
        bytes = engine::ReadFileBytes(localFile);
        if (bytes) cacheImgFile().emplace(localFile, *bytes);
    }
    // A first frame cached by an earlier decode is shown right away as a preview while the whole
    // GIF is decoded again.
    if (auto it = cacheFirstTexureFile().find(localFile); it != cacheFirstTexureFile().end()) Show(it->second);
    if (!bytes || bytes->empty()) {
        engine::Log::Error("File load bt.\n");
        // An empty or unreadable cache file is a download that never ended: fetched again.
        if (auto url = std::exchange(m_loadingFromFileUrl, std::nullopt)) {
            // This must come before the download: LoadFromWeb stores its bytes with emplace, which
            // would keep the bad entry if it were still there.
            ForgetCachedFile(localFile);
            engine::FrameTask again = LoadFromWeb(*url, localFile, autoPlay);
            co_await std::move(again);
            co_return;
        }
        LoadImageEnd();
        co_return;
    }
    engine::FrameTask decode = DecodeTask(*bytes, localFile, autoPlay);
    co_await std::move(decode);
}

// Named tasks awaited by name: GCC 12 destroys temporaries of a co_await
// expression twice.
engine::FrameTask GifraImage::DecodeTask(const std::string& bytes, const std::string& localFile, bool autoPlay) {
    // The callback runs after this function has returned, so the path is captured by copy. It uses
    // this directly, so the decode must not outlive the view.
    return engine::DecodeGifTask(bytes, DecodeOptions(),
                                 [this, localFile, autoPlay](const std::vector<engine::GifFrame>* frames, int loops, int w,
                                                             int h) { OnDecoded(localFile, autoPlay, frames, loops, w, h); });
}

void GifraImage::OnDecoded(const std::string& localFile, bool autoPlay, const std::vector<engine::GifFrame>* frames,
                           int loops, int w, int h) {
    if (!frames) {
        engine::Log::Error("Gif texture get error.");
        // A cached file that does not decode is never trusted again: it goes,
        // and one that came from the cache is fetched again.
        ForgetCachedFile(localFile);
        if (auto url = std::exchange(m_loadingFromFileUrl, std::nullopt)) {
            // This is a plain callback and cannot await, so the second attempt runs as a task of
            // its own. The load stays open until that task reaches LoadImageEnd.
            StartTask(LoadFromWeb(*url, localFile, autoPlay), "LoadFromWeb");
            return;
        }
        LoadImageEnd();
        return;
    }
    m_loadingFromFileUrl.reset();
    m_gifTextureList = *frames;
    m_loopCount = loops;
    m_width = w;
    m_height = h;
    // The emptiness test guards front(), and emplace keeps a texture that is already cached for
    // this path.
    if (!m_gifTextureList.empty()) cacheFirstTexureFile().emplace(localFile, m_gifTextureList.front().texture);
    if (m_rotateOnLoading) transform().SetLocalEulerAngles({0, 0, 0});
    LoadImageEnd();
    if (autoPlay) Play();
}

engine::FrameTask GifraImage::SetPngFromUrlTask(std::string url) {
    // From here a still-image load is marked by m_loadingUrl alone, with state None, so Update
    // does not turn the view.
    Clear(true);
    const std::string localFile = LocalFile(url);
    if (LocalFileExists(localFile)) {
        LoadPngFromFile(localFile, url);
    } else {
        StartTask(LoadPngFromWeb(url, localFile), "LoadPngFromWeb");
    }
    co_await engine::wait::NextFrame{};
}

// Both copies have to go, because LoadFromFile prefers the bytes in memory to the file. The
// error_code overload does not throw, and a file that is already gone returns false and logs
// nothing.
void GifraImage::ForgetCachedFile(const std::string& localFile) {
    cacheImgFile().erase(localFile);
    std::error_code ec;
    if (std::filesystem::remove(localFile, ec)) engine::Log::Warning("GifraImage removed the damaged cache file " + localFile);
}

void GifraImage::LoadPngFromFile(const std::string& localFile, const std::optional<std::string>& url) {
    std::shared_ptr<engine::Texture2D> texture;
    if (auto it = cachePngTexureFile().find(localFile); it != cachePngTexureFile().end() && !it->second->destroyed()) {
        texture = it->second;
    } else {
        auto bytes = engine::ReadFileBytes(localFile);
        auto made = std::make_shared<engine::Texture2D>(localFile, 0, 0);
        std::string why;
        if (!bytes || !made->LoadImage(*bytes, &why)) {
            engine::Log::Error("File load error.\n" + (bytes ? why : std::string("cannot read ") + localFile));
            // Not an image (a download cut short): removed, and fetched again
            // when it came from a URL; else the load ends as a failed download does.
            ForgetCachedFile(localFile);
            if (url) {
                StartTask(LoadPngFromWeb(*url, localFile), "LoadPngFromWeb");
                return;
            }
            LoadImageEnd();
            return;
        }
        texture = made;
        // Assignment replaces an entry whose texture was destroyed, where emplace would leave the
        // dead one in place.
        cachePngTexureFile()[localFile] = texture;
    }
    Show(texture);
    // The size is stored before LoadImageEnd because the aspect fitter reads it there.
    m_width = texture->width();
    m_height = texture->height();
    LoadImageEnd();
}

engine::FrameTask GifraImage::LoadPngFromWeb(std::string url, std::string localFile) {
    std::unique_ptr<engine::WebLoad> load = StartDownload(url);
    if (!load) co_return;
    if (!load->isDone()) co_await load->wait();
    // A failed request and a reply that is not an image both give null here and share one failure
    // path.
    std::shared_ptr<engine::Texture2D> texture = load->ok() ? load->texture() : nullptr;
    if (!texture) {
        engine::Log::Error("File load error.\n" + (load->ok() ? std::string("not a PNG or JPEG image") : load->error()));
        load.reset();
        LoadImageEnd();
        co_return;
    }
    load.reset();
    // Stored as PNG whatever was downloaded.
    const auto& rgba = texture->GetRawTextureData();
    if (!WriteLocalFile(localFile, engine::codec::EncodePNG(texture->width(), texture->height(), rgba.data()))) {
        engine::Log::Warning("GifraImage cannot write " + localFile);
    }
    cachePngTexureFile().emplace(localFile, texture);
    Show(texture);
    m_width = texture->width();
    m_height = texture->height();
    LoadImageEnd();
}

// Ends a load, failed or not, and must run once per load. A failed URL also becomes the one in
// use, so asking for it again straight away does nothing.
void GifraImage::LoadImageEnd() {
    if (auto* fitter = AspectFitter()) fitter->Fit(static_cast<float>(m_width), static_cast<float>(m_height));
    m_inUseUrl = m_loadingUrl;
    m_loadingUrl.reset();
    m_state = State::Ready;
    if (m_onLoaded) {
        // The callback may install another one through OnLoadedEnd; the copy keeps the running
        // function alive.
        auto callback = m_onLoaded;
        callback("");
    }
    // Tested after the callback, so a URL asked for inside it counts too. If that load is already
    // running, SetGifOrPngFromUrl recognises it by m_loadingUrl.
    if (!m_inUseUrl || *m_inUseUrl != m_loadOnStartUrl) AskForWanted();
}

void GifraImage::AskForWanted() {
    Clear(true);
    SetGifOrPngFromUrl(m_loadOnStartUrl, true, false);
}

// The frame list and both URL fields are left alone; callers that want another picture have to
// deal with those themselves.
void GifraImage::Clear(bool resetState) {
    Show(m_loadingTexture);
    if (resetState) m_state = State::None;
}

void GifraImage::Play() {
    if (m_state != State::Ready) {
        engine::Log::Warning("State is not READY.");
        return;
    }
    auto* raw = RImage();
    if (!raw || m_gifTextureList.empty()) {
        engine::Log::Error(std::string("Raw Image =>") + (raw ? raw->sceneObject()->name() : "null") +
                           ", GIF Texture =>" + (m_gifTextureList.empty() ? "null" : std::to_string(m_gifTextureList.size())));
        return;
    }
    m_state = State::Playing;
    raw->SetTexture(m_gifTextureList.front().texture);
    m_gifTextureIndex = 0;
    m_nowLoopCount = 0;
    // This is a point in scene time, not a countdown: started at 10.0 with a delay of 0.1, the
    // second frame is due at 10.1.
    m_delayTime = engine().time().time + m_gifTextureList.front().delay;
}

void GifraImage::Pause() {
    if (m_state != State::Playing) {
        engine::Log::Warning("State is not Playing.");
        return;
    }
    m_state = State::Pause;
}

// The due time is not moved by a pause. A frame due at 10.1 and resumed at 12 changes on the next
// Update, by one frame, and timing continues from there.
void GifraImage::Resume() {
    if (m_state != State::Pause) {
        engine::Log::Warning("State is not Pause.");
        return;
    }
    m_state = State::Playing;
}

void GifraImage::Stop() {
    if (m_state != State::Playing && m_state != State::Pause) {
        engine::Log::Warning("State is not Playing and Pause.");
        return;
    }
    m_state = State::Ready;
}

void GifraImage::Update() {
    const auto& time = engine().time();
    if (m_state == State::Loading) {
        if (m_rotateOnLoading) {
            auto angles = transform().localEulerAngles();
            angles.z += kLoadingTurnSpeed * static_cast<float>(time.deltaTime);
            transform().SetLocalEulerAngles(angles);
        }
        return;
    }
    auto* raw = RImage();
    if (m_state != State::Playing || !raw || m_gifTextureList.empty()) return;
    // The small tolerance lets a frame through when rounding leaves the clock a hair short of the
    // due time.
    if (time.time + engine::kTimeEpsilon < m_delayTime) return;
    ++m_gifTextureIndex;
    if (m_gifTextureIndex >= static_cast<std::int32_t>(m_gifTextureList.size())) {
        m_gifTextureIndex = 0;
        // A count of zero or less loops without end. With 2 loops of 3 frames the first wrap
        // counts 1 and goes on; the second counts 2, puts the index back to 2 and stops.
        if (m_loopCount > 0) {
            ++m_nowLoopCount;
            if (m_nowLoopCount >= m_loopCount) {
                // The last frame stays up.
                m_gifTextureIndex = static_cast<std::int32_t>(m_gifTextureList.size()) - 1;
                Stop();
                return;
            }
        }
    }
    const auto& frame = m_gifTextureList[static_cast<std::size_t>(m_gifTextureIndex)];
    raw->SetTexture(frame.texture);
    // Counted from now, not from the missed due time, so a slow update delays the animation but
    // skips no frames.
    m_delayTime = time.time + frame.delay;
}

// ------------------------------------------------------------------ LodingGif

void LodingGif::Awake() {
    rawImage = engine::Handle<engine::RawImage>(sceneObject()->GetComponent<engine::RawImage>());
    const auto path = engine::Application::persistentDataPath().string() + kFileName;
    auto bytes = engine::ReadFileBytes(path);
    if (!bytes) return;
    engine::GifDecodeOptions options;
    options.filterMode = engine::FilterMode::Bilinear;
    options.wrapMode = engine::TextureWrapMode::Clamp;
    StartTask(engine::DecodeGifTask(std::move(*bytes), options,
                                    [this](const std::vector<engine::GifFrame>* frames, int, int, int) {
                                        if (frames) gifTextures = *frames;
                                        index = 0;
                                    }),
              "DecodeGif");
}

void LodingGif::Update() {
    if (index < 0) return;
    timer += static_cast<float>(engine().time().deltaTime);
    if (timer + 1e-6f < kFrameTime) return;
    // Any time beyond the 0.05 s step is dropped. Wrapping takes a step of its own, so with 3
    // frames the last one stays up for two steps, about 0.1 s.
    timer = 0;
    if (index < static_cast<std::int32_t>(gifTextures.size())) {
        if (auto* raw = rawImage.get()) raw->SetTexture(gifTextures[static_cast<std::size_t>(index)].texture);
        ++index;
    } else {
        index = 0;
    }
}

}  // namespace ardel::gif
