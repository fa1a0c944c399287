#pragma once
// GifraManager: the serial GIF download queue of the views that ask for it,
// and the memory cache of decoded GIFs by URL and view width. One frame task
// answers the requests strictly in order, one download or decode at a time;
// files go to the persistent data folder as the views' own loads do.
//
//   GifraManager::GetInstance()->EnterGifUrl(url, {}, {}, view, [](auto config) { ... });
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/gif_codec.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/tasks/frame_task.h"

namespace ardel::gif {

class GifraImage;

struct GifDataConfig {
    std::vector<engine::GifFrame> gifTextures;
    std::int32_t loopCount = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

using GifLoaded = std::function<void(const std::shared_ptr<GifDataConfig>& config)>;

struct QueueInfo {
    std::string url;
    std::optional<std::string> urlParam;
    std::optional<std::string> saveParam;
    std::int32_t width = 0;
    GifLoaded loadedCallBack;
    // The asking view: its answer is skipped once it is destroyed.
    engine::Handle<GifraImage> view;
    bool fromView = false;
};

class GifraManager : public engine::Component {
public:
    static constexpr const char* kLoaderTaskName = "LoadGif";

    // Finds or makes the service node "GifraManager" under the scene root.
    static GifraManager* GetInstance();

    // Queues a request; its width is the width of the view's raw-image rect
    // (0 without a view). The answer comes through loadedCallBack.
    void EnterGifUrl(const std::string& url, std::optional<std::string> urlParam, std::optional<std::string> saveParam,
                     GifraImage* gifraImage, GifLoaded loadedCallBack);
    // The same with the width given, for callers without a view.
    void EnterGifUrlWidth(const std::string& url, std::optional<std::string> urlParam,
                          std::optional<std::string> saveParam, std::int32_t width, GifLoaded loadedCallBack);

    std::map<std::string, std::map<std::int32_t, std::shared_ptr<GifDataConfig>>> m_CacheGifConfigs;
    std::deque<QueueInfo> m_Queues;
    engine::TaskHandle m_loadCor;

    void OnDestroy() override;

private:
    void Enqueue(QueueInfo info);
    engine::FrameTask LoadGif();
    engine::FrameTask LoadFromWeb(QueueInfo info, std::string localFile);
    engine::FrameTask LoadFromFile(QueueInfo info, std::string localFile);
    // Sets config when the bytes decode (at the asking view's width).
    engine::FrameTask Decode(const QueueInfo& info, std::string bytes, std::shared_ptr<GifDataConfig>& config);
    void Finish(const QueueInfo& info, const std::shared_ptr<GifDataConfig>& config);
    static void RemoveDamaged(const std::string& localFile);
    static void Answer(const QueueInfo& info, const std::shared_ptr<GifDataConfig>& config);

    static std::mutex m_lock;
    static engine::Handle<GifraManager> _mInstance;
};

}  // namespace ardel::gif
