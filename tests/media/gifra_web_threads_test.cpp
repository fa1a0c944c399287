// Image views and the download queue against a local nginx: the queue's
// order and its memory cache by URL and width, downloads counted in the
// access log, failed downloads answered with none and tried again, answers
// to destroyed views skipped, still images stored as PNG, and URL changes
// while a download runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/image_codec.h"
#include "engine/base/application.h"
#include "engine/base/blob.h"
#include "engine/net/http_client.h"
#include "engine/ui/canvas.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_node.h"
#include "media/gif/gif_files.h"
#include "media/gif/gifra_image.h"
#include "media/gif/gifra_manager.h"
#include "support/net_peers.h"
#include "tests/media/gifra_test_support.h"
#include "tests/net/net_fixture.h"

namespace ardel::gif {
namespace {

using giftest::SolidGif;
using giftest::SolidPng;
using State = GifraImage::State;

// Runs views and the shared queue against one nginx that lives for the whole suite. A test puts a
// file in the server's folder with Serve, hands its Url to a view or to GifraManager, ticks the
// engine until the answer arrives, and then counts the matching access log lines with Hits. The
// server and its log outlast each test, while the data folder and the clearing of the HTTP and
// static image caches are per test, so downloads start from an empty state.
class GifraWebTest : public nettest::NetFixture {
public:
    static void SetUpTestSuite() { s_nginx = new testpeers::NginxServer(); }
    static void TearDownTestSuite() {
        delete s_nginx;
        s_nginx = nullptr;
    }
    GifraWebTest() {
        // Local copies of downloads are placed under this path, so it has to be set before a test
        // loads anything.
        engine::Application::SetPersistentDataPath(dir.path());
        engine::HttpClient::Instance().ClearCache();
        engine.SetScreenSize(400, 300);
        canvas = engine.CreateObject("canvas");
        canvas->AddComponent<engine::Canvas>();
        // These caches are static and would otherwise carry bytes and textures from one test into
        // the next.
        GifraImage::cacheImgFile().clear();
        GifraImage::cacheFirstTexureFile().clear();
        GifraImage::cachePngTexureFile().clear();
    }
    ~GifraWebTest() override {
        // Views go first, so that requests finishing during the wait below find no view of this
        // test left to fill.
        for (auto* obj : objects) engine.DestroyImmediate(obj);
        // Requests still running are ticked to their end while dir exists; as a member it is
        // destroyed only after this body.
        TickUntil([] { return engine::HttpClient::Instance().inFlight() == 0; });
        engine::Application::SetPersistentDataPath({});
    }
    // A file served at path, with a name unique to this test.
    std::string Serve(const std::string& name, const std::string& bytes) {
        // The test name in the path keeps log counts apart, since the log is shared: two tests may
        // both serve "a.gif" and still count only their own requests.
        const std::string path = "/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + name;
        testpeers::WriteFile(s_nginx->dir() / ("htdocs" + path), bytes);
        return path;
    }
    static std::string Url(const std::string& path) { return s_nginx->url(path); }
    // nginx logs a request after answering it: wait (bounded) for atLeast.
    static int Hits(const std::string& line, int atLeast = 0) {
        // The deadline keeps a request that never shows up from hanging the test; the count found
        // so far is then returned and the caller's expectation fails.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            auto log = s_nginx->accessLog();
            // Whole lines are compared, in the form "GET /path 200", so a 404 for the same path is
            // not counted as a hit.
            int n = static_cast<int>(std::count(log.begin(), log.end(), line));
            // The real count is returned, not atLeast, so a second download already logged makes a
            // check for exactly 1 fail. With atLeast 0 the first reading returns without waiting.
            if (n >= atLeast || std::chrono::steady_clock::now() > until) return n;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    GifraImage* View(const std::string& name, float width = 100) {
        auto* obj = engine.CreateObject(name, canvas);
        objects.push_back(obj);
        // This width is what EnterGifUrl decodes for when it is given the view.
        obj->AddComponent<engine::RectNode>()->SetSizeDelta({width, 50});
        obj->AddComponent<engine::RawImage>();
        auto* view = obj->AddComponent<GifraImage>();
        // One tick lets the view's first frame run before the test asks it to load.
        engine.Tick();
        return view;
    }
    // Finds the frame on display by comparing texture identity, not pixels. The result is the
    // index of the first match, or -1 when the raw image shows something else, such as a still
    // image.
    static int Shown(GifraImage& v) {
        for (std::size_t i = 0; i < v.m_gifTextureList.size(); ++i) {
            if (v.RImage()->texture() == v.m_gifTextureList[i].texture) return static_cast<int>(i);
        }
        return -1;
    }

    testsupport::TempDir dir{"gifra-web"};
    engine::SceneObject* canvas = nullptr;
    std::vector<engine::SceneObject*> objects;
    static inline testpeers::NginxServer* s_nginx = nullptr;
};

// What a queue callback saw, copied out at the time of the call. A null config leaves config false
// and the sizes 0; frame holds the engine's frame count, which lets a test tell answers within one
// tick from later ones.
struct Answer {
    std::string who;
    bool config = false;
    int width = 0, frames = 0;
    std::int64_t frame = 0;
};

TEST_F(GifraWebTest, ThreeViewsOfOneWidthShareOneDownloadAndOneDecodeAnsweredInOrder) {
    const auto path = Serve("a.gif", SolidGif({4, 4, 4}, 0, 8, 4));
    auto* mgr = GifraManager::GetInstance();
    EXPECT_EQ(GifraManager::GetInstance(), mgr);
    // The manager lives on a scene object of its own under the root.
    EXPECT_NE(root->Find("GifraManager"), nullptr);
    std::vector<Answer> answers;
    std::vector<std::shared_ptr<GifDataConfig>> configs;
    for (const char* name : {"v1", "v2", "v3"}) {
        auto* v = View(name, 8);
        // name is captured by value because the callback runs after the loop has moved on; the
        // result vectors outlive the wait, so references are enough for them.
        mgr->EnterGifUrl(Url(path), std::nullopt, std::nullopt, v, [&, name](const std::shared_ptr<GifDataConfig>& c) {
            answers.push_back({name, c != nullptr, c ? c->width : 0, c ? static_cast<int>(c->gifTextures.size()) : 0,
                               engine.time().frameCount});
            configs.push_back(c);
        });
    }
    ASSERT_TRUE(TickUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers[0].who, "v1");
    EXPECT_EQ(answers[1].who, "v2");
    EXPECT_EQ(answers[2].who, "v3");
    EXPECT_TRUE(answers[0].config);
    EXPECT_EQ(answers[0].frames, 3);
    EXPECT_EQ(answers[1].frame, answers[0].frame) << "answered from memory in the same frame";
    EXPECT_EQ(answers[2].frame, answers[0].frame);
    // Equal pointers show that the views share one decoded set of textures, not three equal
    // copies.
    EXPECT_EQ(configs[1], configs[0]);
    EXPECT_EQ(configs[2], configs[0]);
    EXPECT_EQ(Hits("GET " + path + " 200", 1), 1);
    EXPECT_TRUE(LocalFileExists(LocalFilePath(Url(path), std::nullopt))) << "the download is kept as a file";
}

TEST_F(GifraWebTest, EachWidthIsDecodedOnceAndOnlyTheFirstRequestDownloads) {
    const auto path = Serve("w.gif", SolidGif({4, 4}, 0, 8, 4));
    auto* mgr = GifraManager::GetInstance();
    std::vector<Answer> answers;
    // Widths are cut to whole numbers for the cache key: 8, 4, 8 and 4.7 become 8, 4, 8 and 4, so
    // four requests need two decodes.
    for (float w : {8.f, 4.f, 8.f, 4.7f}) {
        auto* v = View("v", w);
        mgr->EnterGifUrl(Url(path), std::nullopt, std::nullopt, v, [&](const std::shared_ptr<GifDataConfig>& c) {
            answers.push_back({"", c != nullptr, c ? c->width : 0, 0, engine.time().frameCount});
        });
    }
    ASSERT_TRUE(TickUntil([&] { return answers.size() == 4; }));
    EXPECT_EQ(answers[0].width, 8);
    EXPECT_EQ(answers[1].width, 4) << "decoded at the view's width";
    EXPECT_EQ(answers[2].width, 8);
    EXPECT_EQ(answers[3].width, 4) << "4.7 truncates to 4: from memory";
    // The cache is keyed by URL first and by width within it, hence one URL entry holding two
    // configs.
    const auto& byWidth = mgr->m_CacheGifConfigs.at(Url(path));
    EXPECT_EQ(byWidth.size(), 2u);
    EXPECT_EQ(Hits("GET " + path + " 200", 1), 1) << "the second width came from the local file";
}

TEST_F(GifraWebTest, RequestsAreAnsweredInQueueOrderOneLoadAtATime) {
    const auto a = Serve("qa.gif", SolidGif({4}, 0, 16, 16));
    const auto b = Serve("qb.gif", SolidGif({4}));
    // Nothing is served here, so nginx answers 404. No other test asks for this path, which keeps
    // the count at the end exact.
    const auto missing = "/" + std::string("no-such.gif");
    auto* mgr = GifraManager::GetInstance();
    std::vector<std::string> order;
    // Builds a callback that owns its label and appends it to order, adding " none" when the
    // config is null, so sequence and outcome are checked in one comparison.
    auto record = [&](std::string who) { return [&order, who](const std::shared_ptr<GifDataConfig>& c) { order.push_back(who + (c ? "" : " none")); }; };
    // This form takes the width directly and needs no view, so these requests have no owner that
    // could be destroyed.
    mgr->EnterGifUrlWidth(Url(a), std::nullopt, std::nullopt, 0, record("a"));
    mgr->EnterGifUrlWidth(Url(missing), std::nullopt, std::nullopt, 0, record("missing"));
    mgr->EnterGifUrlWidth(Url(b), std::nullopt, std::nullopt, 0, record("b"));
    mgr->EnterGifUrlWidth(Url(a), std::nullopt, std::nullopt, 0, record("a again"));
    EXPECT_EQ(mgr->m_Queues.size(), 3u) << "the first is being loaded, the rest wait";
    ASSERT_TRUE(TickUntil([&] { return order.size() == 4; }));
    // The last request could be met from memory as soon as the first is done, yet it waits behind
    // "missing" and "b": queue order goes before a cache hit. A failed load is answered too and
    // does not block the ones after it.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "missing none", "b", "a again"}));
    EXPECT_TRUE(Logged("File load error.\nHTTP 404"));

    // A failed download leaves no cache entry: the next request tries again.
    order.clear();
    mgr->EnterGifUrlWidth(Url(missing), std::nullopt, std::nullopt, 0, record("missing"));
    ASSERT_TRUE(TickUntil([&] { return order.size() == 1; }));
    EXPECT_EQ(order[0], "missing none");
    // One 404 from each round; a count of 1 would mean the failure had been remembered.
    EXPECT_EQ(Hits("GET " + missing + " 404", 2), 2);
}

TEST_F(GifraWebTest, RequestsDifferingInUrlParamShareOneCacheEntry) {
    const auto path = Serve("p.gif", SolidGif({4, 4}));
    auto* mgr = GifraManager::GetInstance();
    int answered = 0;
    auto count = [&](const std::shared_ptr<GifDataConfig>& c) { answered += c != nullptr; };
    // The cache key is the URL without the parameter, so the request with v=2 finds the entry made
    // for v=1.
    mgr->EnterGifUrlWidth(Url(path), std::string("v=1"), std::nullopt, 0, count);
    mgr->EnterGifUrlWidth(Url(path), std::string("v=2"), std::nullopt, 0, count);
    ASSERT_TRUE(TickUntil([&] { return answered == 2; }));
    EXPECT_EQ(Hits("GET " + path + " 200", 1), 1);
    EXPECT_EQ(mgr->m_CacheGifConfigs.size(), 1u);
}

TEST_F(GifraWebTest, AnAnswerToAViewDestroyedWhileWaitingIsSkipped) {
    const auto path = Serve("d.gif", SolidGif({4, 4}));
    auto* mgr = GifraManager::GetInstance();
    std::vector<std::string> answered;
    auto* keep = View("keep");
    auto* gone = View("gone");
    mgr->EnterGifUrl(Url(path), std::nullopt, std::nullopt, keep, [&](auto) { answered.push_back("keep"); });
    mgr->EnterGifUrl(Url(path), std::nullopt, std::nullopt, gone, [&](auto) { answered.push_back("gone"); });
    // The request of this view is still waiting behind the one for keep when its owner goes away.
    engine.DestroyImmediate(gone->sceneObject());
    // The view created last is the one just destroyed; its pointer must leave the list or the
    // fixture's destructor would destroy it a second time.
    objects.pop_back();
    ASSERT_TRUE(TickUntil([&] { return !answered.empty(); }));
    // The wait above ends at the first answer, so tick on for a while to give a wrong second one
    // time to appear.
    TickFor(std::chrono::milliseconds(100));
    EXPECT_EQ(answered, std::vector<std::string>{"keep"});
    EXPECT_TRUE(mgr->m_Queues.empty());
}

TEST_F(GifraWebTest, TheQueuedRouteOfAViewPlaysWhenAnswered) {
    const auto path = Serve("r.gif", SolidGif({4, 4}, 3, 8, 4));
    // Half the file's width of 8, so the 8x4 frames come out as 4x2.
    auto* v = View("v", 4);
    v->m_rotateOnLoading = true;
    int loaded = 0;
    v->OnLoadedEnd([&](const std::string&) { ++loaded; });
    v->SetGifOrPngFromUrl(Url(path), false, true);  // autoPlay is not consulted on this route
    ASSERT_TRUE(TickUntil([&] { return loaded == 1; }));
    EXPECT_EQ(v->nowState(), State::Playing);
    EXPECT_EQ(v->loopCount(), 3);
    EXPECT_EQ(v->width(), 4) << "decoded at the view's width";
    EXPECT_EQ(v->height(), 2);
    EXPECT_FLOAT_EQ(v->transform().localEulerAngles().z, 0) << "stands straight once loaded";
}

// What a download cut short used to leave in the cache under the final name
// (a kill, a full disk): the first part of the file. Such a file does not
// decode; it goes and is fetched again, once, and then holds the whole file.
TEST_F(GifraWebTest, ACutShortCacheFileIsRemovedAndFetchedAgain) {
    // One case for each way a cached file is read: a GIF loaded by the view, a GIF through the
    // queue, and a still image.
    struct Case {
        const char* name;
        std::string bytes;
        bool manager;  // through the shared download queue
    } cases[] = {
        {"cut.gif", SolidGif({4, 4, 4}, 0, 8, 4), false},
        {"queued.gif", SolidGif({4, 4}, 0, 8, 4), true},
        {"cut.png", SolidPng(5, 3, 10, 20, 30), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Serve(c.name, c.bytes);
        const std::string url = Url(path);
        const std::string local = LocalFilePath(url, std::nullopt).string();
        // Plants the first half of the file under its final name, so the load finds a cache file
        // that exists but cannot be decoded.
        ASSERT_TRUE(WriteLocalFile(local, c.bytes.substr(0, c.bytes.size() / 2)));
        auto* v = View(std::string("v-") + c.name, 8);
        std::shared_ptr<GifDataConfig> config;
        bool answered = false;
        if (c.manager) {
            GifraManager::GetInstance()->EnterGifUrl(url, std::nullopt, std::nullopt, v,
                                                     [&](const std::shared_ptr<GifDataConfig>& got) {
                                                         config = got;
                                                         answered = true;
                                                     });
            ASSERT_TRUE(TickUntil([&] { return answered; }));
            ASSERT_NE(config, nullptr);
            EXPECT_EQ(config->gifTextures.size(), 2u);
        } else {
            v->SetGifOrPngFromUrl(url, true, false);
            const bool gif = std::string(c.name).ends_with(".gif");
            // With autoplay a GIF ends up Playing, while a still image has nothing to play and
            // stops at Ready.
            ASSERT_TRUE(TickUntil([&] { return v->nowState() == (gif ? State::Playing : State::Ready); }));
            if (gif) {
                EXPECT_EQ(v->m_gifTextureList.size(), 3u);
            } else {
                EXPECT_EQ(v->width(), 5);
            }
        }
        EXPECT_EQ(Hits("GET " + path + " 200", 1), 1) << "fetched again, once";
        auto now = engine::ReadFileBytes(local);
        ASSERT_TRUE(now);
        // A GIF is kept byte for byte as served. For the still image only the eight-byte PNG
        // signature is checked, so the test does not depend on how the PNG was encoded.
        if (std::string(c.name).ends_with(".gif")) {
            EXPECT_EQ(*now, c.bytes) << "the cache holds the whole file";
        } else {
            EXPECT_EQ(now->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        }
        EXPECT_TRUE(Logged("removed the damaged cache file " + local));
    }
}

TEST_F(GifraWebTest, AViewDownloadsAGifKeepsTheFileAndItsBytes) {
    const auto path = Serve("own.gif", SolidGif({4, 4}));
    auto* v = View("v");
    // The second argument starts playback after loading; the third, false, makes the view download
    // by itself and not through the shared queue.
    v->SetGifOrPngFromUrl(Url(path), true, false);
    EXPECT_EQ(v->nowState(), State::Loading);
    ASSERT_TRUE(TickUntil([&] { return v->nowState() == State::Playing; }));
    const std::string local = v->LocalFile(Url(path));
    EXPECT_TRUE(LocalFileExists(local));
    // The file's bytes are also held in memory, keyed by the local path and not by the URL.
    EXPECT_EQ(GifraImage::cacheImgFile().count(local), 1u);
    EXPECT_TRUE(Logged("SetGifOrPngFromUrl LoadFromWeb "));

    // A failed download ends the load: Ready, the callback called.
    auto* w = View("w");
    int loaded = 0;
    // The callback reports the end of a load, not its success: it is called here although no image
    // arrived.
    w->OnLoadedEnd([&](const std::string&) { ++loaded; });
    w->SetGifOrPngFromUrl(Url("/missing.gif"), true, false);
    ASSERT_TRUE(TickUntil([&] { return loaded == 1; }));
    EXPECT_EQ(w->nowState(), State::Ready);
}

TEST_F(GifraWebTest, AJpegDownloadIsStoredAsPngUnderTheSameName) {
    // 6x4 pixels of 4 bytes each, 96 bytes of one value.
    std::vector<std::uint8_t> rgba(6 * 4 * 4, 200);
    const auto path = Serve("photo.jpg", engine::codec::EncodeJPG(6, 4, rgba.data(), 90));
    auto* v = View("v");
    v->SetGifOrPngFromUrl(Url(path), true, false);
    EXPECT_EQ(v->nowState(), State::None) << "a still image loads in state None";
    ASSERT_TRUE(TickUntil([&] { return v->nowState() == State::Ready; }));
    EXPECT_EQ(v->width(), 6);
    // The local name still comes from the .jpg URL, so the content has to be recognised by its
    // signature and not by the extension.
    auto bytes = engine::ReadFileBytes(v->LocalFile(Url(path)));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(GifraWebTest, ANewUrlWhileAGifDownloadsIsShownOnceTheDownloadEnds) {
    const auto first = Serve("first.gif", SolidGif({4, 4}));
    const auto second = Serve("second.gif", SolidGif({4, 4, 4}));
    auto* v = View("v");
    v->SetGifOrPngFromUrl(Url(first), true, false);
    // While a GIF is loading, a new URL is only noted; the running download is not cut off.
    v->SetGifOrPngFromUrl(Url(second), true, false);
    EXPECT_EQ(v->m_loadingUrl, std::optional<std::string>(Url(first))) << "the second waits";
    // Both conditions are needed: the first GIF may reach Playing as well, and only the URL in use
    // tells the two apart.
    ASSERT_TRUE(TickUntil([&] { return v->m_inUseUrl == std::optional<std::string>(Url(second)) && v->nowState() == State::Playing; }));
    // The second file has three frames and the first two, so the count confirms which one was
    // loaded.
    EXPECT_EQ(v->m_gifTextureList.size(), 3u);
    EXPECT_EQ(Hits("GET " + first + " 200", 1), 1);
}

TEST_F(GifraWebTest, ANewUrlWhileAStillImageDownloadsLoadsAtOnceAndTheLastAskedWins) {
    const auto png = Serve("still.png", SolidPng(3, 3, 9, 9, 9));
    const auto gifPath = Serve("after.gif", SolidGif({4, 4}));
    const std::string gifUrl = Url(gifPath);
    ASSERT_TRUE(WriteLocalFile(LocalFilePath(gifUrl, std::nullopt), SolidGif({4, 4})));  // loads at once from the file
    auto* v = View("v");
    v->SetGifOrPngFromUrl(Url(png), true, false);
    // A still image downloads in state None, not Loading, which is why the next URL is not held
    // back as it is for a GIF.
    ASSERT_EQ(v->nowState(), State::None);
    v->SetGifOrPngFromUrl(gifUrl, true, false);
    EXPECT_EQ(v->m_loadOnStartUrl, gifUrl);
    EXPECT_NE(v->m_loadingUrl, std::optional<std::string>(Url(png))) << "the GIF load started at once";
    // Hits is called without a minimum so that it returns at once and the engine keeps ticking;
    // waiting inside it would stall the download it looks for.
    ASSERT_TRUE(TickUntil([&] { return Hits("GET " + png + " 200") == 1; }));
    // The log line only shows that the server has answered. These extra ticks let the late image
    // reach the view, which must ignore it.
    TickFor(std::chrono::milliseconds(200));
    EXPECT_EQ(v->m_inUseUrl, std::optional<std::string>(gifUrl));
    EXPECT_EQ(v->nowState(), State::Playing);
    EXPECT_GE(Shown(*v), 0) << "a frame of the GIF is up, not the still image";
}

TEST_F(GifraWebTest, TurnsWhileASlowGifDownloads) {
    const std::string path = "/slow/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".gif";
    // Written directly and not with Serve, because the throttled path has to begin with /slow/.
    testpeers::WriteFile(s_nginx->dir() / ("htdocs" + path), SolidGif({4, 4, 4, 4}));  // about 10 bytes a second
    auto* v = View("v");
    v->m_rotateOnLoading = true;
    v->SetGifOrPngFromUrl(Url(path), true, false);
    // A fixed number of ticks, since the expected angle depends on it: 5 ticks of 0.02 s make 0.1
    // s of turning.
    for (int i = 0; i < 5; ++i) engine.Tick();
    ASSERT_EQ(v->nowState(), State::Loading);
    EXPECT_NEAR(v->transform().localEulerAngles().z, 5 * 0.02f * GifraImage::kLoadingTurnSpeed, 1e-3);
}

TEST_F(GifraWebTest, AViewDeactivatedWhileDownloadingLoadsAgainWhenActivated) {
    const std::string path = "/slow/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".gif";
    testpeers::WriteFile(s_nginx->dir() / ("htdocs" + path), SolidGif({4, 4, 4, 4}));  // about 10 bytes a second
    auto* v = View("v");
    v->SetGifOrPngFromUrl(Url(path), true, false);
    engine.Tick();
    ASSERT_EQ(v->nowState(), State::Loading);
    v->sceneObject()->SetActive(false);  // stops the download's frame task
    // Leaving Loading matters: a view stuck in that state would hold back later loads, with no
    // task left to finish the download.
    EXPECT_EQ(v->nowState(), State::None);
    // Meanwhile the file has arrived by other means: the next activation loads it.
    ASSERT_TRUE(WriteLocalFile(LocalFilePath(Url(path), std::nullopt), SolidGif({4, 4, 4})));
    v->sceneObject()->SetActive(true);
    // Checked without a tick in between: activation itself starts the load, and a local file is
    // loaded within that call.
    EXPECT_EQ(v->nowState(), State::Playing);
    EXPECT_EQ(v->m_inUseUrl, std::optional<std::string>(Url(path)));
    EXPECT_EQ(v->m_gifTextureList.size(), 3u);
}

}  // namespace
}  // namespace ardel::gif
