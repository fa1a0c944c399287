// Script bindings of the image views, the download queue and the GIF decoder.
//   local view = obj:AddComponent("GifraImage")
//   view:OnLoadedEnd(function(text) ... end)
//   view:SetGifOrPngFromUrl("http://host/a.gif", true, false)
//   view:Pause(); view:Resume(); view:Stop(); view:Play()
//   CS.GifraManager.GetInstance():EnterGifUrl(url, nil, nil, view, function(config) ... end)
//   local gif = CS.GifDecoder.Decode(bytes)      -- frames, delays, loop count, size
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/binding.h"
#include "bridge/callback.h"
#include "engine/assets/gif_codec.h"
#include "media/gif/gifra_image.h"
#include "media/gif/gifra_manager.h"

namespace ardel {

namespace {
using gif::GifDataConfig;
using gif::GifraImage;
using gif::GifraManager;
using gif::LodingGif;

const engine::GifFrame& FrameAt(const std::vector<engine::GifFrame>& frames, int index) {
    // The negative test has to come first: cast to size_t, -1 would turn into a huge index.
    if (index < 0 || index >= static_cast<int>(frames.size())) {
        // Index 3 of a three-frame GIF gives "frame 3 of 3"; the last valid index is 2.
        throw std::out_of_range("frame " + std::to_string(index) + " of " + std::to_string(frames.size()));
    }
    return frames[static_cast<std::size_t>(index)];
}

// The static decoder class of scripts: no instances.
struct GifDecoder {};

// A decode from a script: the result of DecodeGif, or a script error with the reason.
std::shared_ptr<GifDataConfig> DecodeForScript(const std::string& bytes, int width) {
    engine::GifDecodeOptions options;
    options.width = width;
    std::string why;
    // Decoding runs inside the script's call, which returns only when the whole GIF is done. On
    // failure the reason lands in why and becomes the text of the script error.
    auto gif = engine::DecodeGif(bytes, options, &why);
    if (!gif) throw std::runtime_error(why);
    // The braces fill GifDataConfig by position, so their order has to follow its members. The
    // frames are moved, not copied, and the result object is not used again.
    return std::make_shared<GifDataConfig>(GifDataConfig{std::move(gif->frames), gif->loopCount, gif->width, gif->height});
}
}  // namespace

// Scripts get sizes and single frames by index instead of the C++ containers, so they cannot
// change the frame lists or the caches. Every frame access goes through FrameAt, which turns a bad
// index into a script error instead of reading past the end.
void RegisterGifBindings() {
    lua::Enum<GifraImage::State>("GifraImage.State")
        .Value("None", GifraImage::State::None)
        .Value("Loading", GifraImage::State::Loading)
        .Value("Ready", GifraImage::State::Ready)
        .Value("Playing", GifraImage::State::Playing)
        .Value("Pause", GifraImage::State::Pause);

    // There are no setters, so a decoded GIF is read-only for scripts. Valid indexes for
    // GetTexture and GetDelay run from 0 to frameCount - 1.
    lua::Class<GifDataConfig>("GifDataConfig")
        .Property("loopCount", [](const GifDataConfig& c) { return c.loopCount; })
        .Property("width", [](const GifDataConfig& c) { return c.width; })
        .Property("height", [](const GifDataConfig& c) { return c.height; })
        .Property("frameCount", [](const GifDataConfig& c) { return static_cast<int>(c.gifTextures.size()); })
        // Frames count from 0, as the view's m_gifTextureIndex does.
        .Method("GetTexture", [](const GifDataConfig& c, int i) { return FrameAt(c.gifTextures, i).texture; })
        .Params("index")
        .Method("GetDelay", [](const GifDataConfig& c, int i) { return FrameAt(c.gifTextures, i).delay; })
        .Params("index");

    // The empty struct only gives the static functions a class name to hang on. Both Decode forms
    // share DecodeForScript; the one without a width passes 0.
    lua::Class<GifDecoder>("GifDecoder")
        .Static("Decode", [](const std::string& bytes) { return DecodeForScript(bytes, 0); })
        .Params("bytes")
        .Static("Decode", [](const std::string& bytes, int width) { return DecodeForScript(bytes, width); })
        .Params("bytes, width");

    // The scene fields appear here with other types than in RegisterGifClasses: m_filterMode and
    // m_wrapMode take enum values instead of text, m_loadingTexture takes a texture instead of a
    // path, and RImage and m_imgAspectCtrl take components through Set. Playback state, URLs in
    // use, counters and sizes have no setter. The three caches show only their entry counts.
    lua::Class<GifraImage>("GifraImage")
        .Base<engine::Component>()
        .Method<&GifraImage::SetGifOrPngFromUrl>("SetGifOrPngFromUrl")
        .Params("url, autoPlay, loadReward")
        .Method("SetUrlParams", [](GifraImage& g, std::optional<std::string> urlParam, std::optional<std::string> saveParam) {
            // The optionals keep an absent parameter apart from an empty text, and both are moved
            // on because the lambda owns them.
            g.SetUrlParams(std::move(urlParam), std::move(saveParam));
        })
        .Params("urlParam, saveFileParam")
        .Method("OnLoadedEnd", [](GifraImage& g, std::function<void(std::string)> callback) {
            // An empty callback is passed on as an empty function. Wrapped in the lambda below it
            // would look set, and calling it would throw std::bad_function_call.
            if (!callback) return g.OnLoadedEnd({});
            // The callback is captured by copy, since it is called after this binding has returned
            // and its parameter is gone.
            g.OnLoadedEnd([callback](const std::string& text) { callback(text); });
        })
        .Params("callback")
        .Method<&GifraImage::Play>("Play")
        .Method<&GifraImage::Pause>("Pause")
        .Method<&GifraImage::Resume>("Resume")
        .Method<&GifraImage::Stop>("Stop")
        .Method<&GifraImage::Clear>("Clear")
        .Params("resetState")
        .Method<&GifraImage::LocalFile>("GetLocalFilename")
        .Params("url")
        .Method("GetFrameTexture", [](const GifraImage& g, int i) { return FrameAt(g.m_gifTextureList, i).texture; })
        .Params("index")
        .Method("GetFrameDelay", [](const GifraImage& g, int i) { return FrameAt(g.m_gifTextureList, i).delay; })
        .Params("index")
        .Static("UnLoadCache", [] { GifraImage::UnLoadCache(); })
        .StaticProperty("cacheImgFileCount", [] { return static_cast<int>(GifraImage::cacheImgFile().size()); })
        .StaticProperty("cacheFirstTexureFileCount", [] { return static_cast<int>(GifraImage::cacheFirstTexureFile().size()); })
        .StaticProperty("cachePngTexureFileCount", [] { return static_cast<int>(GifraImage::cachePngTexureFile().size()); })
        .Property("RImage", &GifraImage::RImage,
                  [](GifraImage& g, engine::RawImage* raw) { g.m_rawImage.Set(raw); })
        .Property("m_imgAspectCtrl", &GifraImage::AspectFitter,
                  [](GifraImage& g, engine::AspectRatioFitter* f) { g.m_imgAspectCtrl.Set(f); })
        .Property("nowState", &GifraImage::nowState)
        .Property("loopCount", &GifraImage::loopCount)
        .Property("width", &GifraImage::width)
        .Property("height", &GifraImage::height)
        .Property("frameCount", [](const GifraImage& g) { return static_cast<int>(g.m_gifTextureList.size()); })
        .Property("m_gifTextureIndex", [](const GifraImage& g) { return g.m_gifTextureIndex; })
        .Property("m_nowLoopCount", [](const GifraImage& g) { return g.m_nowLoopCount; })
        .Property("m_loadOnStartUrl", [](const GifraImage& g) { return g.m_loadOnStartUrl; },
                  [](GifraImage& g, const std::string& url) { g.m_loadOnStartUrl = url; })
        .Property("m_inUseUrl", [](const GifraImage& g) { return g.m_inUseUrl; })
        .Property("m_loadingUrl", [](const GifraImage& g) { return g.m_loadingUrl; })
        .Property("m_rotateOnLoading", [](const GifraImage& g) { return g.m_rotateOnLoading; },
                  [](GifraImage& g, bool on) { g.m_rotateOnLoading = on; })
        .Property("m_outputDebugLog", [](const GifraImage& g) { return g.m_outputDebugLog; },
                  [](GifraImage& g, bool on) { g.m_outputDebugLog = on; })
        .Property("m_filterMode", [](const GifraImage& g) { return g.m_filterMode; },
                  [](GifraImage& g, engine::FilterMode m) { g.m_filterMode = m; })
        .Property("m_wrapMode", [](const GifraImage& g) { return g.m_wrapMode; },
                  [](GifraImage& g, engine::TextureWrapMode m) { g.m_wrapMode = m; })
        .Property("m_loadingTexture", [](const GifraImage& g) { return g.m_loadingTexture; },
                  [](GifraImage& g, std::shared_ptr<engine::Texture> t) { g.m_loadingTexture = std::move(t); });

    // EnterGifUrl is the only bound method that hands in work; queueLength and CachedWidths just
    // report on the manager's state.
    lua::Class<GifraManager>("GifraManager")
        .Base<engine::Component>()
        .Static("GetInstance", [] { return GifraManager::GetInstance(); })
        .Method("EnterGifUrl",
                [](GifraManager& m, const std::string& url, std::optional<std::string> urlParam,
                   std::optional<std::string> saveParam, GifraImage* view,
                   std::function<void(std::shared_ptr<GifDataConfig>)> callback) {
                    // The wrapper holds its own copy of the script callback, so it stays valid
                    // however long the request waits in the queue.
                    m.EnterGifUrl(url, std::move(urlParam), std::move(saveParam), view,
                                  [callback](const std::shared_ptr<GifDataConfig>& c) {
                                      // The test sits inside the wrapper because the wrapper
                                      // itself is never empty; a request made without a callback
                                      // reaches this point and does nothing.
                                      if (callback) callback(c);
                                  });
                })
        .Params("url, urlParam, saveParam, gifraImage, loadedCallBack")
        .Property("queueLength", [](const GifraManager& m) { return static_cast<int>(m.m_Queues.size()); })
        // Decoded GIFs held for a URL, one per width.
        .Method("CachedWidths", [](const GifraManager& m, const std::string& url) {
            // The widths are copied into a new list, so a script can keep or change it without
            // touching the cache.
            std::vector<int> widths;
            // A URL with nothing held gives an empty list, not an error. One held at widths 100
            // and 200 gives both numbers, in the order the inner container keeps them.
            if (auto it = m.m_CacheGifConfigs.find(url); it != m.m_CacheGifConfigs.end()) {
                for (const auto& [w, config] : it->second) widths.push_back(w);
            }
            return widths;
        })
        .Params("url");

    // Both values can only be read. index is the field as it stands, with no check against
    // frameCount.
    lua::Class<LodingGif>("LodingGif")
        .Base<engine::Component>()
        .Property("index", [](const LodingGif& l) { return l.index; })
        .Property("frameCount", [](const LodingGif& l) { return static_cast<int>(l.gifTextures.size()); });
}

}  // namespace ardel
