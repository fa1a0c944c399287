/*
 * Loads GIFs one after another for views and other callers, and keeps the decoded results in
 * memory. Requests join m_Queues, and a single LoadGif task takes them from the front, answering
 * from the cache by URL and width, or else loading from the local file or the web. Both load paths
 * decode through Decode and end in Finish, which caches a success and answers the request, with
 * null on failure. Because loads do not overlap, a repeated request finds the result of the one
 * before it.
 */
#include "media/gif/gifra_manager.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "core/common.h"
#include "engine/base/blob.h"
#include "engine/base/log.h"
#include "engine/net/web_loader.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_node.h"
#include "media/gif/gif_files.h"
#include "media/gif/gifra_image.h"

namespace ardel::gif {

std::mutex GifraManager::m_lock;
engine::Handle<GifraManager> GifraManager::_mInstance;

// The handle goes empty when the manager is destroyed, and the next call then builds a new one.
// m_lock is not recursive and is held while the node is added, so nothing run by AddArdelNode may
// call back in here.
GifraManager* GifraManager::GetInstance() {
    std::lock_guard guard(m_lock);
    if (auto* live = _mInstance.get()) return live;
    auto* made = dynamic_cast<GifraManager*>(Common::AddArdelNode("GifraManager", "GifraManager"));
    if (!made) throw std::logic_error("GifraManager node holds no GifraManager");
    _mInstance = engine::Handle<GifraManager>(made);
    return made;
}

void GifraManager::EnterGifUrl(const std::string& url, std::optional<std::string> urlParam,
                               std::optional<std::string> saveParam, GifraImage* gifraImage, GifLoaded loadedCallBack) {
    QueueInfo info{url, std::move(urlParam), std::move(saveParam), 0, std::move(loadedCallBack), {}, false};
    if (gifraImage) {
        info.view = engine::Handle<GifraImage>(gifraImage);
        info.fromView = true;
        engine::RawImage* raw = gifraImage->RImage();
        // The width is read when the request is queued, so a later resize has no effect on it. A
        // width of 120.9 becomes 120; without a raw image or rect node it stays 0.
        if (const engine::RectNode* rn = raw ? raw->rectNode() : nullptr) {
            info.width = static_cast<std::int32_t>(std::trunc(rn->sizeDelta().x));
        }
    }
    Enqueue(std::move(info));
}

void GifraManager::EnterGifUrlWidth(const std::string& url, std::optional<std::string> urlParam,
                                    std::optional<std::string> saveParam, std::int32_t width, GifLoaded loadedCallBack) {
    Enqueue({url, std::move(urlParam), std::move(saveParam), width, std::move(loadedCallBack), {}, false});
}

void GifraManager::Enqueue(QueueInfo info) {
    // Queued before the loader is started, so a new loader finds the request waiting.
    m_Queues.push_back(std::move(info));
    // A loader stopped with the node's deactivation starts again.
    if (!m_loadCor.running()) m_loadCor = StartTask(LoadGif(), kLoaderTaskName);
}

void GifraManager::OnDestroy() {
    std::lock_guard guard(m_lock);
    // The comparison keeps a different manager object from clearing the handle of the registered
    // one.
    if (_mInstance.get() == this) _mInstance = {};
}

void GifraManager::Answer(const QueueInfo& info, const std::shared_ptr<GifDataConfig>& config) {
    if (info.fromView && !info.view) return;  // the view went while its request waited
    if (info.loadedCallBack) {
        auto callback = info.loadedCallBack;
        callback(config);
    }
}

engine::FrameTask GifraManager::LoadGif() {
    for (;;) {
        while (m_Queues.empty()) co_await engine::wait::NextFrame{};
        // The request is moved out and popped before any answer is given, so a callback may safely
        // queue more.
        QueueInfo info = std::move(m_Queues.front());
        m_Queues.pop_front();
        if (auto byUrl = m_CacheGifConfigs.find(info.url); byUrl != m_CacheGifConfigs.end()) {
            if (auto byWidth = byUrl->second.find(info.width); byWidth != byUrl->second.end()) {
                Answer(info, byWidth->second);
                continue;
            }
        }
        // The path is worked out first because info is moved into the load task right after.
        std::string localFile = LocalFilePath(info.url, info.saveParam).string();
        // Named tasks awaited by name: GCC 12 destroys temporaries of a co_await expression twice.
        engine::FrameTask load = LocalFileExists(localFile) ? LoadFromFile(std::move(info), std::move(localFile))
                                                            : LoadFromWeb(std::move(info), std::move(localFile));
        co_await std::move(load);
    }
}

engine::FrameTask GifraManager::LoadFromWeb(QueueInfo info, std::string localFile) {
    engine::Log::Error("SetGifOrPngFromUrl LoadFromWeb ");
    std::unique_ptr<engine::WebLoad> load;
    try {
        load = std::make_unique<engine::WebLoad>(DownloadUrl(info.url, info.urlParam));
    } catch (const std::invalid_argument& e) {
        engine::Log::Error(std::string("File load error.\n") + e.what());
        Answer(info, nullptr);
        co_return;
    }
    if (!load->isDone()) co_await load->wait();
    if (!load->ok()) {
        engine::Log::Error("File load error.\n" + load->error());
        Answer(info, nullptr);
        co_return;
    }
    std::string bytes = load->bytes();
    load.reset();
    if (!WriteLocalFile(localFile, bytes)) engine::Log::Warning("GifraManager cannot write " + localFile);
    std::shared_ptr<GifDataConfig> config;
    // Decode holds references to info and config, which live in this coroutine's frame. Awaiting
    // it here keeps them valid; it must not be started as a detached task.
    engine::FrameTask decode = Decode(info, std::move(bytes), config);
    co_await std::move(decode);
    // A bad download is removed but not fetched again, which bounds the chain from LoadFromFile to
    // one download.
    if (!config) RemoveDamaged(localFile);
    Finish(info, config);
}

engine::FrameTask GifraManager::LoadFromFile(QueueInfo info, std::string localFile) {
    auto bytes = engine::ReadFileBytes(localFile);
    std::shared_ptr<GifDataConfig> config;
    if (!bytes || bytes->empty()) {
        engine::Log::Error("File load bt.\n");
    } else {
        engine::FrameTask decode = Decode(info, std::move(*bytes), config);
        co_await std::move(decode);
    }
    if (!config) {
        // A cached file that does not decode (a download cut short) is never
        // trusted again: it goes, and the GIF is fetched again.
        RemoveDamaged(localFile);
        // LoadFromWeb now owns the request and answers it, so this path returns without reaching
        // Finish; info has been moved from.
        engine::FrameTask again = LoadFromWeb(std::move(info), std::move(localFile));
        co_await std::move(again);
        co_return;
    }
    Finish(info, config);
}

void GifraManager::RemoveDamaged(const std::string& localFile) {
    std::error_code ec;
    if (std::filesystem::remove(localFile, ec)) engine::Log::Warning("GifraManager removed the damaged cache file " + localFile);
}

void GifraManager::Finish(const QueueInfo& info, const std::shared_ptr<GifDataConfig>& config) {
    // Failures are not cached, so a later request for the same URL and width tries again.
    if (config) m_CacheGifConfigs[info.url].emplace(info.width, config);
    Answer(info, config);
}

engine::FrameTask GifraManager::Decode(const QueueInfo& info, std::string bytes, std::shared_ptr<GifDataConfig>& config) {
    engine::GifDecodeOptions options;
    options.filterMode = engine::FilterMode::Bilinear;
    options.wrapMode = engine::TextureWrapMode::Clamp;
    // Decoded at the asking view's width: that is what the cache is keyed by.
    options.width = info.width;
    // A failed decode leaves config null, which is how both callers detect it.
    engine::FrameTask decode = engine::DecodeGifTask(
        std::move(bytes), options, [&config](const std::vector<engine::GifFrame>* frames, int loops, int w, int h) {
            if (!frames) return;
            config = std::make_shared<GifDataConfig>(GifDataConfig{*frames, loops, w, h});
        });
    co_await std::move(decode);
}

}  // namespace ardel::gif
