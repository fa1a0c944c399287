// The image view on local files (no network): frame timing on the fixed
// clock, loop counts, play/pause/resume/stop and their warnings, the shared
// caches, still images, empty URLs, views that are inactive when asked, URL
// changes while a load runs, the file names, and UnLoadCache.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <string>
#include <vector>

#include "core/image_cache_hook.h"
#include "engine/ui/aspect_ratio_fitter.h"
#include "tests/media/gifra_test_support.h"

namespace ardel::gif {
namespace {

using giftest::SolidGif;
using giftest::SolidPng;
using State = GifraImage::State;

// Drives image views through whole loads without a server: Put stores bytes as the local file of a
// URL, SetGifOrPngFromUrl finds them there, and engine ticks of 20 ms advance the frames. Results
// are read from the view's state, the texture on its raw image, the caches shared between views
// and the number of matching log lines. A local file must be in place before the view asks for it,
// or the load goes to the web. Only the test with damaged files takes that path, and it has to
// wait in real time.
class GifraImageTest : public ::testing::Test, public giftest::ViewFixture {};

// Serves mainly as the key from which the local file name is made.
const std::string kGif = "http://127.0.0.1:9/anim.gif";

// Finds the frame by texture identity, not by pixels, so equal-looking frames stay distinct. It
// gives -1 when the raw image shows something outside the list, such as a placeholder.
int ShownIndex(GifraImage& v) {
    for (std::size_t i = 0; i < v.m_gifTextureList.size(); ++i) {
        if (v.RImage()->texture() == v.m_gifTextureList[i].texture) return static_cast<int>(i);
    }
    return -1;
}

TEST_F(GifraImageTest, FramesFollowTheirDelaysOnTheFrameClockAndTheLoopCountStopsOnTheLastFrame) {
    // 40, 60 and 20 ms frames on a 20 ms clock, played twice.
    Put(kGif, SolidGif({4, 6, 2}, 2));
    auto* v = View("v");
    v->SetGifOrPngFromUrl(kGif, true, false);
    ASSERT_EQ(v->nowState(), State::Playing);
    EXPECT_EQ(v->loopCount(), 2);
    EXPECT_EQ(ShownIndex(*v), 0);
    // One entry a tick. Changes fall due at 40, 100 and 120 ms, so ticks 2, 5 and 6 show frames 1,
    // 2 and 0. The second round changes at 160 and 220 ms (ticks 8 and 11), and at 240 ms (tick
    // 12) the second wrap ends the play with frame 2 still shown.
    const std::vector<int> expected = {0, 1, 1, 1, 2, 0, 0, 1, 1, 1, 2, 2, 2, 2};
    std::vector<int> shown;
    std::vector<State> states;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        engine.Tick();
        shown.push_back(ShownIndex(*v));
        states.push_back(v->nowState());
    }
    EXPECT_EQ(shown, expected);
    // Index 10 is tick 11, when the last frame has just appeared and its 20 ms still have to run.
    EXPECT_EQ(states[10], State::Playing);
    EXPECT_EQ(states[11], State::Ready) << "the second wrap ends the play";
    EXPECT_EQ(v->m_nowLoopCount, 2);
}

TEST_F(GifraImageTest, LoopCountZeroPlaysWithoutEnd) {
    Put(kGif, SolidGif({2, 2}, 0));
    auto* v = View("v");
    v->SetGifOrPngFromUrl(kGif, true, false);
    // Fifty ticks are one second, room for 25 rounds of the 40 ms animation.
    Ticks(50);
    EXPECT_EQ(v->nowState(), State::Playing);
}

TEST_F(GifraImageTest, PauseResumeStopAndTheirWarningsOutsideTheirStates) {
    Put(kGif, SolidGif({4, 4, 4}, 0));
    auto* v = View("v");
    v->SetGifOrPngFromUrl(kGif, false, false);
    EXPECT_EQ(v->nowState(), State::Ready) << "autoPlay false: loaded, not playing";
    // Each call outside its state logs its own warning. The full stop in "Playing." keeps that
    // text from matching the "Playing and Pause." line of Stop.
    v->Pause();
    v->Resume();
    v->Stop();
    EXPECT_EQ(Count("State is not Playing."), 1);
    EXPECT_EQ(Count("State is not Pause."), 1);
    EXPECT_EQ(Count("State is not Playing and Pause."), 1);

    v->Play();
    ASSERT_EQ(v->nowState(), State::Playing);
    // Play is accepted only from Ready, so a second one warns instead of restarting.
    v->Play();
    EXPECT_EQ(Count("State is not READY."), 1);
    Ticks(2);
    EXPECT_EQ(ShownIndex(*v), 1);
    v->Pause();
    // 400 ms pass, ten times the frame's delay. After Resume only one frame follows, so the time
    // spent paused is not caught up with.
    Ticks(20);
    EXPECT_EQ(ShownIndex(*v), 1) << "paused";
    v->Resume();
    engine.Tick();
    EXPECT_EQ(ShownIndex(*v), 2) << "the overdue frame follows at the next update";
    v->Stop();
    EXPECT_EQ(v->nowState(), State::Ready);
    Ticks(10);
    EXPECT_EQ(ShownIndex(*v), 2) << "Stop keeps the current frame";
}

TEST_F(GifraImageTest, TwoViewsShareTheFileBytesAndTheFirstFrame) {
    Put(kGif, SolidGif({4, 4}));
    auto* a = View("a");
    a->SetGifOrPngFromUrl(kGif, true, false);
    const std::string path = a->LocalFile(kGif);
    ASSERT_EQ(GifraImage::cacheImgFile().count(path), 1u);
    ASSERT_EQ(GifraImage::cacheFirstTexureFile().count(path), 1u);
    // The cached first frame is the very texture the first view shows, not a copy.
    auto first = GifraImage::cacheFirstTexureFile()[path];
    EXPECT_EQ(first, a->m_gifTextureList.front().texture);

    // The file changes: the second view still decodes the bytes kept in memory.
    Put(kGif, "not a gif any more");
    auto* b = View("b");
    // The modes are set before the load. They are then checked on frame 1, because frame 0 is the
    // one held in the shared cache; the first view's frame 1 keeps Bilinear, so the later frames
    // belong to each view.
    b->m_filterMode = engine::FilterMode::Point;
    b->m_wrapMode = engine::TextureWrapMode::Repeat;
    b->SetGifOrPngFromUrl(kGif, true, false);
    EXPECT_EQ(b->nowState(), State::Playing) << "from the kept bytes, not the file";
    EXPECT_EQ(b->m_gifTextureList.size(), 2u);
    EXPECT_EQ(GifraImage::cacheFirstTexureFile()[path], first) << "the first entry stays";
    EXPECT_EQ(Count("Gif texture get error."), 0);
    EXPECT_EQ(b->m_gifTextureList[1].texture->filterMode(), engine::FilterMode::Point) << "the view's own modes";
    EXPECT_EQ(b->m_gifTextureList[1].texture->wrapMode(), engine::TextureWrapMode::Repeat);
    EXPECT_EQ(a->m_gifTextureList[1].texture->filterMode(), engine::FilterMode::Bilinear);
}

TEST_F(GifraImageTest, EmptyUrlShowsThePlaceholderAndEndsReady) {
    auto placeholder = std::make_shared<engine::Texture2D>("wait", 2, 2);
    auto* obj = engine.CreateObject("v", canvas);
    // Created inactive so that the callback and the placeholder are in place before activation
    // starts the load.
    obj->SetActive(false);
    obj->AddComponent<engine::RectNode>();
    obj->AddComponent<engine::RawImage>();
    auto* v = obj->AddComponent<GifraImage>();
    int loaded = 0;
    v->OnLoadedEnd([&](const std::string& text) {
        EXPECT_EQ(text, "");
        ++loaded;
    });
    v->m_loadingTexture = placeholder;
    obj->SetActive(true);  // asks for its start URL, which is empty
    EXPECT_EQ(v->nowState(), State::Ready);
    // An empty URL still reports the end of a load, once and with an empty text.
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(v->RImage()->texture(), placeholder);
}

TEST_F(GifraImageTest, StillImagesUpperCaseGifAndTheAspectFitter) {
    const std::string png = "http://127.0.0.1:9/pic.png";
    const std::string upper = "http://127.0.0.1:9/PIC.GIF";
    Put(png, SolidPng(6, 3, 0, 0, 255));
    Put(upper, SolidPng(2, 4, 0, 255, 0));  // a PNG under a GIF name in capitals
    auto* v = View("v");
    auto* fitter = v->sceneObject()->AddComponent<engine::AspectRatioFitter>();
    v->m_imgAspectCtrl.Set(fitter);
    v->SetGifOrPngFromUrl(png, true, false);
    EXPECT_EQ(v->nowState(), State::Ready);
    EXPECT_EQ(v->width(), 6);
    EXPECT_EQ(v->height(), 3);
    // The fitter gets width over height: 6 / 3 = 2 here, and 2 / 4 = 0.5 for the second picture.
    EXPECT_FLOAT_EQ(fitter->aspectRatio(), 2.0f);
    EXPECT_EQ(v->RImage()->texture()->width(), 6);
    EXPECT_EQ(GifraImage::cachePngTexureFile().size(), 1u);

    v->SetGifOrPngFromUrl(upper, true, false);
    EXPECT_EQ(v->nowState(), State::Ready) << "loaded as a still image";
    // The GIF name yields no frame list when the content is a PNG.
    EXPECT_TRUE(v->m_gifTextureList.empty());
    EXPECT_EQ(v->RImage()->texture()->width(), 2);
    EXPECT_FLOAT_EQ(fitter->aspectRatio(), 0.5f);
}

TEST_F(GifraImageTest, SameUrlTwiceLoadsOnce) {
    Put(kGif, SolidGif({4, 4}));
    auto* v = View("v");
    v->SetGifOrPngFromUrl(kGif, true, false);
    // Asked again at once, and then once more after three ticks of playing: neither call may add a
    // second load line.
    v->SetGifOrPngFromUrl(kGif, true, false);
    Ticks(3);
    v->SetGifOrPngFromUrl(kGif, true, false);
    EXPECT_EQ(Count("SetGifOrPngFromUrl LoadFromFile "), 1);
}

TEST_F(GifraImageTest, AViewInactiveWhenAskedLoadsWhenActivated) {
    Put(kGif, SolidGif({4, 4}));
    auto* v = View("v", 100, false);
    // On an inactive view the request is only remembered as the start URL; the state stays None
    // until activation.
    v->SetGifOrPngFromUrl(kGif, true, false);
    EXPECT_EQ(v->m_loadOnStartUrl, kGif);
    EXPECT_EQ(v->nowState(), State::None);
    v->sceneObject()->SetActive(true);
    engine.Tick();
    EXPECT_EQ(v->nowState(), State::Playing);
    EXPECT_EQ(v->m_inUseUrl, std::optional<std::string>(kGif));
}

TEST_F(GifraImageTest, DamagedOrEmptyFilesEndTheLoadKeepingThePreviousFrames) {
    const std::string bad = "http://127.0.0.1:9/bad.gif";
    const std::string empty = "http://127.0.0.1:9/empty.gif";
    Put(kGif, SolidGif({4, 4}));
    // A genuine GIF signature with no image behind it.
    Put(bad, "GIF89a\x04\x00garbage");
    Put(empty, "");
    auto* v = View("v");
    int loaded = 0;
    v->OnLoadedEnd([&](const std::string&) { ++loaded; });
    v->SetGifOrPngFromUrl(kGif, true, false);
    const auto frames = v->m_gifTextureList;
    // A damaged or empty cache file goes and is asked from the web again
    // (here a port nothing listens on): the load ends as a failed download.
    auto settle = [&] {
        // The download fails on real time, which the fixed clock does not follow, so each round
        // ticks and then sleeps 1 ms. The loop leaves as soon as the view is Ready and gives up
        // after 5000 rounds, leaving the check to the caller.
        for (int i = 0; i < 5000 && v->nowState() != State::Ready; ++i) {
            engine.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    v->SetGifOrPngFromUrl(bad, true, false);
    // Counted before any tick: the damage is noticed within the call itself, and only the web
    // request is left to wait for.
    EXPECT_EQ(Count("Gif texture get error."), 1);
    settle();
    EXPECT_EQ(v->nowState(), State::Ready);
    EXPECT_FALSE(LocalFileExists(LocalFilePath(bad, std::nullopt))) << "never trusted again";
    EXPECT_EQ(v->m_gifTextureList.size(), frames.size()) << "the previous frames are kept";
    v->SetGifOrPngFromUrl(empty, true, false);
    EXPECT_EQ(Count("File load bt.\n"), 1);
    settle();
    EXPECT_EQ(v->nowState(), State::Ready);
    EXPECT_FALSE(LocalFileExists(LocalFilePath(empty, std::nullopt)));
    // One web request for each refused file; the good GIF needed none.
    EXPECT_EQ(Count("SetGifOrPngFromUrl LoadFromWeb "), 2);
    // The good load and both failed ones each report their end, so a listener is not left waiting.
    EXPECT_EQ(loaded, 3);
    v->Play();
    EXPECT_EQ(v->nowState(), State::Playing) << "a later Play plays the kept frames";

    auto* w = View("w");
    // The earlier load removed this file, so it is written again. This view has never had frames,
    // and Play then logs the null texture instead of playing.
    Put(empty, "");
    w->SetGifOrPngFromUrl(empty, true, false);
    for (int i = 0; i < 5000 && w->nowState() != State::Ready; ++i) {
        engine.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    w->Play();
    EXPECT_EQ(Count("Raw Image =>w, GIF Texture =>null"), 1);
}

TEST_F(GifraImageTest, LocalFileNamesFromUrls) {
    auto* v = View("v");
    // Each colon and slash becomes a dash, so "://" turns into three of them. A parameter goes in
    // front, parted by a question mark, and gets the same treatment.
    EXPECT_EQ(GetLocalFilename("http://a.b/c/d.gif", std::nullopt), "http---a.b-c-d.gif");
    EXPECT_EQ(GetLocalFilename("http://a.b/c.gif", std::string("p1")), "p1?http---a.b-c.gif");
    EXPECT_EQ(GetLocalFilename("x", std::string("../up")), "..-up?x") << "the parameter cannot leave the folder";
    // Names are cut to their last 80 characters. This tail fills them exactly, so the host drops
    // out and two different URLs share one file.
    const std::string tail(80, 'z');
    EXPECT_EQ(GetLocalFilename("http://one/" + tail, std::nullopt), tail);
    EXPECT_EQ(GetLocalFilename("http://two.longer/" + tail, std::nullopt), tail) << "same last 80: same file";
    EXPECT_EQ(v->LocalFile("http://a.b/c.gif"), (dir.path() / "http---a.b-c.gif").string());
    // In the request the parameter follows the URL, while in the file name it comes first.
    EXPECT_EQ(DownloadUrl("http://a/b.gif", std::string("t=1")), "http://a/b.gif?t=1");
}

TEST_F(GifraImageTest, UnLoadCacheDestroysCachedTexturesAlsoOnesInUseAndRunsFromTheResourceManagerHook) {
    const std::string png = "http://127.0.0.1:9/pic.png";
    Put(png, SolidPng(2, 2, 1, 2, 3));
    Put(kGif, SolidGif({4, 4}));
    auto* a = View("a");
    auto* b = View("b");
    a->SetGifOrPngFromUrl(png, true, false);
    // Without autoplay the first frame is cached all the same.
    b->SetGifOrPngFromUrl(kGif, false, false);
    // These copies keep both textures readable after the maps are emptied.
    auto still = GifraImage::cachePngTexureFile().begin()->second;
    auto first = GifraImage::cacheFirstTexureFile().begin()->second;
    ASSERT_EQ(a->RImage()->texture(), still);
    // Goes through the core hook, not the view class, so it also proves that the hook is
    // connected.
    core::ReleaseImageCaches();
    EXPECT_TRUE(still->destroyed());
    EXPECT_TRUE(first->destroyed());
    EXPECT_TRUE(GifraImage::cachePngTexureFile().empty());
    EXPECT_TRUE(GifraImage::cacheFirstTexureFile().empty());
    // Two files were loaded but one entry remains: GIF bytes are kept, while the still image
    // leaves only its texture in a cache.
    EXPECT_EQ(GifraImage::cacheImgFile().size(), 1u) << "the bytes stay";
    EXPECT_EQ(Count("GifraImage cachePngTexureFile" + a->LocalFile(png)), 1);
}

TEST_F(GifraImageTest, DestroyingTheViewShowsThePlaceholderAndLeavesNone) {
    Put(kGif, SolidGif({4, 4}));
    auto* v = View("v");
    auto placeholder = std::make_shared<engine::Texture2D>("wait", 1, 1);
    v->m_loadingTexture = placeholder;
    v->SetGifOrPngFromUrl(kGif, true, false);
    // Fetched first, since the view is gone after the next line; the raw image is a separate
    // component and outlives it.
    auto* raw = v->RImage();
    engine.DestroyImmediate(v);
    EXPECT_EQ(raw->texture(), placeholder);
}

TEST_F(GifraImageTest, TheQueuedRouteWithoutASceneRootEndsTheLoad) {
    Put(kGif, SolidGif({4, 4}));
    root->SetActive(false);  // GifraManager has nowhere to live
    auto* v = View("v");
    int loaded = 0;
    v->OnLoadedEnd([&](const std::string&) { ++loaded; });
    // The last argument chooses the queued route. Its failure must still end in Ready with one
    // callback, or the view would stay loading.
    v->SetGifOrPngFromUrl(kGif, true, true);
    EXPECT_EQ(v->nowState(), State::Ready);
    EXPECT_EQ(loaded, 1);
    bool logged = false;
    // rfind from position 0 is a prefix test, so whatever follows in the message does not matter.
    for (const auto& l : logs) logged |= l.rfind("File load error.\nAddArdelNode", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(GifraImageTest, LodingGifLoopsItsFixedFileEveryFiftyMillisecondsIgnoringTheDelays) {
    auto make = [&](const std::string& name) {
        auto* obj = engine.CreateObject(name, canvas);
        obj->AddComponent<engine::RectNode>();
        auto* raw = obj->AddComponent<engine::RawImage>();
        auto* loading = obj->AddComponent<LodingGif>();
        return std::pair{raw, loading};
    };
    const auto file = dir.path().string() + LodingGif::kFileName;
    // Written before the component is added, because adding it already reads the file: both frames
    // are there before the first tick.
    ASSERT_TRUE(WriteLocalFile(file, SolidGif({100, 100}, 1)));  // its own delays and loop count do not count
    auto [raw, loading] = make("loading");
    ASSERT_EQ(loading->gifTextures.size(), 2u);
    // Frame 0 is chosen at once but reaches the raw image only when the first interval has passed,
    // hence the -1 entries below.
    EXPECT_EQ(loading->index, 0);
    // The init captures copy the two pointers, as a C++17 lambda cannot capture structured
    // bindings.
    auto shown = [&, raw = raw, loading = loading] {
        for (std::size_t i = 0; i < loading->gifTextures.size(); ++i) {
            if (raw->texture() == loading->gifTextures[i].texture) return static_cast<int>(i);
        }
        return -1;
    };
    std::vector<int> seen;
    for (int i = 0; i < 15; ++i) {
        engine.Tick();
        seen.push_back(shown());
    }
    // 20 ms ticks: a frame every third tick; past the last frame one tick shows nothing new.
    EXPECT_EQ(seen, (std::vector<int>{-1, -1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1}));

    ASSERT_TRUE(WriteLocalFile(file, "not a gif"));
    auto [badRaw, bad] = make("bad");
    // 200 ms would be enough for several steps, so an untouched raw image means that nothing
    // plays.
    Ticks(10);
    EXPECT_TRUE(bad->gifTextures.empty());
    EXPECT_EQ(badRaw->texture(), nullptr);
    std::filesystem::remove(file);
    auto [noneRaw, none] = make("none");
    Ticks(10);
    // A missing file leaves the index at -1, where a good load sets 0.
    EXPECT_EQ(none->index, -1);
    EXPECT_EQ(noneRaw->texture(), nullptr);
}

}  // namespace
}  // namespace ardel::gif
