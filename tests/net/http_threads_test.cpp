// The HTTP managers against a local nginx started once for the suite (its
// access log counts what reached the network): delivery on the main thread
// in a frame, the cache switch and ETags, status wrappers, 408 for no
// response, posts and forms, unsent requests, failing callbacks, bad
// arguments, and textures from responses and from the web loader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/scene/component_registry.h"
#include "engine/net/http_client.h"
#include "engine/net/web_loader.h"
#include "net/net_manager.h"
#include "net_fixture.h"
#include "support/net_peers.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace ardel {
namespace {

using ::testing::HasSubstr;

// Exercises the HTTP managers, the client under them and WebLoad against one nginx process shared
// by the suite. Completions are delivered by engine ticks on the test's own thread, so a test
// sends a request and then calls Wait, which ticks until the callback has filled its slot.
// HttpClient is a singleton: the constructor empties its cache, and the destructor lets requests
// finish and restores the settings, so neither carries over to the next test. Hits counts access
// log lines, which tells an answer from the network apart from one out of the cache.
class HttpTest : public nettest::NetFixture {
public:
    static void SetUpTestSuite() { s_nginx = new testpeers::NginxServer(); }
    static void TearDownTestSuite() {
        delete s_nginx;
        s_nginx = nullptr;
    }
    HttpTest() { engine::HttpClient::Instance().ClearCache(); }
    ~HttpTest() override {
        // Nothing may be left for the next test's engine.
        TickUntil([] { return engine::HttpClient::Instance().inFlight() == 0; });
        // NoResponseIs408 shortens the timeouts, and they would otherwise stay in force if it
        // stopped halfway.
        engine::HttpClient::Instance().Configure({});
    }
    static std::string Url(const std::string& path) { return s_nginx->url(path); }
    // Compares whole log entries of the form method, path, status. The query is not part of an
    // entry, so requests that differ only in ?round= count together. The log grows over the whole
    // suite, so a path used repeatedly needs a count taken beforehand.
    static int Hits(const std::string& line) {
        auto log = s_nginx->accessLog();
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }
    // nginx writes its access log line after the response has gone out, so a
    // count read right after the callback may lag: wait (bounded) for `atLeast`.
    static int HitsAtLeast(const std::string& line, int atLeast) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int n = Hits(line);
        while (n < atLeast && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            n = Hits(line);
        }
        return n;
    }
    // Takes the slot by reference because the callback fills it during the ticks. On a timeout it
    // returns null after recording a failure, so callers wrap it in ASSERT_TRUE before they use
    // the result.
    template <class Resp>
    std::shared_ptr<Resp> Wait(std::shared_ptr<Resp>& slot) {
        EXPECT_TRUE(TickUntil([&] { return slot != nullptr; }));
        return slot;
    }
    static inline testpeers::NginxServer* s_nginx = nullptr;
};

TEST_F(HttpTest, GetDeliversOnceOnTheMainThreadDuringAFrame) {
    NetManagerCS mgr;
    EXPECT_NE(root->Find("NetTaskRunner"), nullptr);
    EXPECT_TRUE(mgr.IsNewHttpVer());
    std::shared_ptr<NetManagerCSResp> got;
    int calls = 0;
    bool inFrame = false;
    auto mainThread = std::this_thread::get_id();
    std::thread::id where;
    const std::string url = Url("/small.txt");
    // The callback holds references to locals, which works because the test waits for the delivery
    // before it leaves the scope.
    auto req = mgr._HttpGetRequest(url, StringMap{}, [&](std::shared_ptr<NetManagerCSResp> r) {
        got = r;
        ++calls;
        where = std::this_thread::get_id();
        inFrame = engine.inFrame();
    });
    ASSERT_NE(req, nullptr);
    ASSERT_TRUE(Wait(got));
    // More frames after the first delivery, so that a second one would have time to show in calls.
    TickFor(std::chrono::milliseconds(50));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(where, mainThread);
    EXPECT_TRUE(inFrame);
    EXPECT_EQ(got->url(), url);
    EXPECT_FALSE(got->error());
    EXPECT_TRUE(got->isDown());
    EXPECT_EQ(got->text(), "hello from nginx\n");
    EXPECT_EQ(got->bytes(), std::string_view("hello from nginx\n"));
    // Sixteen characters and the line end.
    EXPECT_EQ(got->bytesDownloaded(), 17);
}

// The "DisableCache" switch: "true" goes past the cache (and is still sent as
// a header); any other value, "True" included, leaves the cache in use.
TEST_F(HttpTest, DisableCacheSwitch) {
    struct Case {
        std::optional<std::string> value;
        int networkHits;  // of two requests for a max-age=60 file
    };
    // The value is compared by case, so "True" behaves like no header. Going past the cache makes
    // both requests reach nginx; otherwise the second is served from the first.
    const Case cases[] = {{"true", 2}, {"True", 1}, {"false", 1}, {std::nullopt, 1}};
    NetManagerCS mgr;
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(absent)"));
        // With this and a new query for each round, no case can be answered from the one before.
        engine::HttpClient::Instance().ClearCache();
        std::string path = "/cached.txt";
        std::string url = Url(path) + "?round=" + std::to_string(round++);
        StringMap headers;
        if (c.value) headers.emplace_back("DisableCache", *c.value);
        // The cases share one log entry text, so only the increase since this point belongs to the
        // current case.
        int before = Hits("GET " + path + " 200");
        // The second request starts after the first is answered; sent together, both could miss
        // the cache.
        for (int i = 0; i < 2; ++i) {
            std::shared_ptr<NetManagerCSResp> got;
            mgr._HttpGetRequest(url, headers, [&](std::shared_ptr<NetManagerCSResp> r) { got = r; });
            ASSERT_TRUE(Wait(got));
            EXPECT_EQ(got->text(), "cached body");
        }
        EXPECT_EQ(HitsAtLeast("GET " + path + " 200", before + c.networkHits) - before, c.networkHits);
    }
    std::shared_ptr<NetManagerCSResp> echo;
    // The two names differ only in case and count as one header: the echo shows the first spelling
    // with the last value.
    mgr._HttpGetRequest(Url("/echo/h"), StringMap{{"DisableCache", "true"}, {"X-Two", "a"}, {"x-two", "b"}},
                        [&](std::shared_ptr<NetManagerCSResp> r) { echo = r; });
    ASSERT_TRUE(Wait(echo));
    EXPECT_THAT(echo->text(), HasSubstr("DisableCache: true\n"));
    EXPECT_THAT(echo->text(), HasSubstr("X-Two: b\n")) << "setting a name again replaces its value";
    EXPECT_THAT(echo->text(), ::testing::Not(HasSubstr("X-Two: a")));
}

TEST_F(HttpTest, StaleEntriesAreRevalidatedWithTheirETag) {
    NetManagerCS mgr;
    // The first round stores the body with its ETag. The second sends the tag, gets a 304 without
    // a body, and the callback still sees the stored text and no error.
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<NetManagerCSResp> got;
        mgr._HttpGetRequest(Url("/etag.txt"), StringMap{}, [&](std::shared_ptr<NetManagerCSResp> r) { got = r; });
        ASSERT_TRUE(Wait(got));
        EXPECT_FALSE(got->error());
        EXPECT_EQ(got->text(), "etag body");
    }
    // No other test here asks for this path, so the totals can be compared without a count taken
    // beforehand.
    EXPECT_EQ(HitsAtLeast("GET /etag.txt 200", 1), 1);
    EXPECT_EQ(HitsAtLeast("GET /etag.txt 304", 1), 1);
}

TEST_F(HttpTest, StatusWrappers) {
    struct Case {
        std::string path;
        std::optional<std::string> error;
        std::string text;
        bool hasBytes;
        int bytesDownloaded;
    };
    // An error status hides the body: no bytes, and empty text. An empty file with status 200 is
    // different: its bytes are present with length zero. The redirect is followed to the 17-byte
    // file.
    const Case cases[] = {
        {"/missing.txt", "404", "", false, 0},
        {"/empty.txt", std::nullopt, "", true, 0},
        {"/redirect", std::nullopt, "hello from nginx\n", true, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::shared_ptr<HttpManagerCSResp> got;
        NormalHttpManager::HttpGetRequest(Url(c.path), StringMap{}, [&](std::shared_ptr<HttpManagerCSResp> r) { got = r; });
        ASSERT_TRUE(Wait(got));
        // After the redirect this is still the address that was asked for, not the one that
        // answered.
        EXPECT_EQ(got->url(), Url(c.path));
        EXPECT_EQ(got->error(), c.error);
        EXPECT_EQ(got->text(), c.text);
        EXPECT_EQ(got->text(), c.text) << "a second read";
        EXPECT_EQ(got->bytes().has_value(), c.hasBytes);
        EXPECT_EQ(got->bytesDownloaded(), c.bytesDownloaded);
        if (!c.hasBytes) {
            EXPECT_EQ(got->texture(), nullptr);
        }
    }
}

TEST_F(HttpTest, NoResponseIs408) {
    engine::HttpClientSettings quick;
    // Short limits keep the wait for the slow path to about half a second.
    quick.connectTimeout = 2;
    quick.timeout = 0.5;
    engine::HttpClient::Instance().Configure(quick);
    // Two ways to get no answer: a server slower than the timeout, and a port with no listener,
    // where the connection itself fails.
    const std::string urls[] = {Url("/slow/big.bin"), "http://127.0.0.1:" + std::to_string(testpeers::FreePort()) + "/"};
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        std::shared_ptr<NetManagerCSResp> got;
        // The manager is a temporary that is gone once the request has been sent, so the
        // completion must not depend on it.
        NetManagerCS().
            _HttpGetRequest(url, StringMap{}, [&](std::shared_ptr<NetManagerCSResp> r) { got = r; });
        ASSERT_TRUE(Wait(got));
        EXPECT_EQ(got->resp, nullptr);
        // No server sent this status: resp is null, and the wrapper reports the absence as "408".
        EXPECT_EQ(got->error(), "408");
        EXPECT_EQ(got->text(), "");
        EXPECT_FALSE(got->bytes());
        EXPECT_EQ(got->texture(), nullptr);
        EXPECT_EQ(got->bytesDownloaded(), 0);
    }
    // An abort also ends without a response, and still calls back once.
    engine::HttpClient::Instance().Configure({});
    int calls = 0;
    std::shared_ptr<NetManagerCSResp> got;
    auto req = NetManagerCS()._HttpGetRequest(Url("/slow/big.bin"), StringMap{},
                                              [&](std::shared_ptr<NetManagerCSResp> r) { got = r, ++calls; });
    // Some frames for the request to get under way before it is aborted.
    TickFor(std::chrono::milliseconds(50));
    req->Abort();
    ASSERT_TRUE(Wait(got));
    EXPECT_EQ(got->error(), "408");
    // A completion for the abort and another for the broken transfer would both have arrived by
    // the end of these frames.
    TickFor(std::chrono::milliseconds(50));
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpTest, PostBodiesAndHeaders) {
    struct Case {
        std::string name;
        std::function<void(HttpRespCallback)> send;
        std::vector<std::string> expected;  // pieces of the echo
    };
    // The length is explicit because the zero byte would end a C string: 7 characters of JSON,
    // then 0 and 0xFF, make 9. Neither of the last two may be lost or converted, since a body is
    // bytes and not text.
    const std::string body = std::string("{\"a\":1}\0\xff", 9);
    // Each sender takes the same callback type, so one loop can run them all and look for the
    // expected pieces in what the server echoes.
    const Case cases[] = {
        {"json",
         [&](HttpRespCallback cb) { NormalHttpManager::HttpPostRequest(Url("/echo/j"), body, StringMap{}, cb); },
         {"POST /echo/j\n", "Content-Type: application/json\n", "\n\n" + body}},
        {"caller's content type",
         [&](HttpRespCallback cb) {
             // The default application/json gives way to a Content-Type from the caller.
             NormalHttpManager::HttpPostRequest(Url("/echo/j"), body, StringMap{{"Content-Type", "text/x-mine"}}, cb);
         },
         {"Content-Type: text/x-mine\n", "\n\n" + body}},
        {"form post",
         [&](HttpRespCallback cb) {
             // Fields keep the order given, b before a. A space becomes %20, not +, and the &
             // inside a value becomes %26 so that it cannot start a new field.
             NormalHttpManager::HttpPostFormRequest(Url("/echo/f"), StringMap{{"b", "x y"}, {"a", "1&2"}},
                                                    StringMap{{"X-Extra", "1"}}, cb);
         },
         {"POST /echo/f\n", "accept: application/json\n", "Content-Type: application/x-www-form-urlencoded\n",
          "X-Extra: 1\n", "\n\nb=x%20y&a=1%262"}},
        {"form get",
         [&](HttpRespCallback cb) {
             // The URL already has a query, so the fields are joined to it with & and not with a
             // second question mark.
             NormalHttpManager::HttpGetFormRequest(Url("/echo/g?z=0"), StringMap{{"b", "x y"}}, StringMap{}, cb);
         },
         {"GET /echo/g?z=0&b=x%20y\n", "accept: application/json\n"}},
        {"manager post",
         [&](HttpRespCallback cb) {
             // This manager hands over another response type, so its raw response is wrapped again
             // to fit the table. The inner lambda copies cb because it runs after the sender has
             // returned.
             NetManagerCS()._HttpPostRequest(Url("/echo/m"), body, StringMap{{"X-Sig", "abc"}},
                                             [cb](std::shared_ptr<NetManagerCSResp> r) {
                                                 cb(std::make_shared<HttpManagerCSResp>(r->resp));
                                             });
         },
         {"POST /echo/m\n", "X-Sig: abc\n", "\n\n" + body}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<HttpManagerCSResp> got;
        c.send([&](std::shared_ptr<HttpManagerCSResp> r) { got = r; });
        ASSERT_TRUE(Wait(got));
        // Stops here on an error, because the next line dereferences bytes, which is absent for a
        // failed request.
        ASSERT_FALSE(got->error());
        std::string echo(*got->bytes());
        for (const auto& piece : c.expected) EXPECT_THAT(echo, HasSubstr(piece));
    }
    EXPECT_TRUE(Logged(Url("/echo/f"))) << "form requests log their URL";
}

TEST_F(HttpTest, UnsentRequestCallsBackOnlyAfterItIsSent) {
    int calls = 0;
    std::shared_ptr<HttpManagerCSResp> got;
    // The two absent arguments are accepted here, whereas HttpGetRequest refuses absent headers.
    auto req = NormalHttpManager::NewHttpPost(Url("/echo/later"), std::nullopt, std::nullopt,
                                              [&](std::shared_ptr<HttpManagerCSResp> r) { got = r, ++calls; });
    // Frames go by to show that making a request does not queue it.
    TickFor(std::chrono::milliseconds(100));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(req->state(), engine::HttpRequest::State::Unsent);
    // Headers and form fields can still be added until Send; the echo below has to contain both.
    req->SetHeader("X-Late", "yes");
    req->AddFormField("k", "v");
    req->Send();
    // A request can be sent once. The second call throws at the caller, and the first sending
    // still completes, with a single callback.
    EXPECT_THROW(req->Send(), std::logic_error);
    ASSERT_TRUE(Wait(got));
    EXPECT_EQ(calls, 1);
    EXPECT_THAT(std::string(*got->bytes()), HasSubstr("X-Late: yes\n"));
    EXPECT_THAT(std::string(*got->bytes()), HasSubstr("\n\nk=v"));
    EXPECT_TRUE(Logged(Url("/echo/later")));
}

TEST_F(HttpTest, FailingOrAbsentCallbackIsCaughtAndLogged) {
    std::shared_ptr<HttpManagerCSResp> got;
    // The slot is filled before the throw, so Wait can finish. The exception must be caught around
    // the callback; otherwise it would come out of the engine tick inside Wait.
    NormalHttpManager::HttpGetRequest(Url("/small.txt"), StringMap{}, [&](std::shared_ptr<HttpManagerCSResp> r) {
        got = r;
        throw std::runtime_error("script error");
    });
    ASSERT_TRUE(Wait(got));
    // The exception's text is joined straight to the fixed prefix, hence "catchscript error"
    // without a space.
    EXPECT_TRUE(Logged("----------------------catchscript error------------------------------"));
    NormalHttpManager::HttpGetRequest(Url("/small.txt"), StringMap{}, nullptr);
    // Without a callback there is no slot to wait on, so the log line is the sign that the request
    // has ended.
    ASSERT_TRUE(TickUntil([&] { return Logged("----------------------catchthe callback is absent"); }));
}

TEST_F(HttpTest, BadArgumentsRaiseBeforeAnythingIsSent) {
    int calls = 0;
    auto cb = [&](std::shared_ptr<HttpManagerCSResp>) { ++calls; };
    // An absent header map is an error, while an empty one is accepted.
    EXPECT_THROW(NormalHttpManager::HttpGetRequest(Url("/small.txt"), std::nullopt, cb), std::invalid_argument);
    EXPECT_THROW(NormalHttpManager::HttpPostFormRequest(Url("/x"), std::nullopt, StringMap{}, cb), std::invalid_argument);
    EXPECT_THROW(NormalHttpManager::HttpGetRequest("not a url", StringMap{}, cb), std::invalid_argument);
    // A well-formed URL, but with a scheme the manager refuses.
    EXPECT_THROW(NormalHttpManager::HttpGetRequest("file:///etc/passwd", StringMap{}, cb), std::invalid_argument);
    // A line break in a header value would end that header and start another in the request, so
    // the value is refused.
    EXPECT_THROW(NetManagerCS()._HttpGetRequest(Url("/x"), StringMap{{"X-Bad", "a\r\nInjected: 1"}},
                                                [](std::shared_ptr<NetManagerCSResp>) {}),
                 std::invalid_argument);
    // The errors come from the calls themselves. These frames show that no callback follows and
    // that nothing was queued before the check.
    TickFor(std::chrono::milliseconds(50));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(engine::HttpClient::Instance().inFlight(), 0u);
}

// Encodes an opaque w by h image of a single colour, 200, 10, 20, as PNG bytes in memory.
std::string Png(int w, int h) {
    std::vector<unsigned char> px(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < px.size(); i += 4) px[i] = 200, px[i + 1] = 10, px[i + 2] = 20, px[i + 3] = 255;
    std::string out;
    // The library takes a plain function pointer, so the lambda captures nothing and reaches the
    // output string through ctx. It appends, so the data may come in several pieces.
    stbi_write_png_to_func([](void* ctx, void* data, int n) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<std::size_t>(n)); },
                           &out, w, h, 4, px.data(), w * 4);
    return out;
}

// Has no behaviour of its own; it gives the frame tasks below a component to run on.
struct Loader : engine::Component {};

TEST_F(HttpTest, TexturesFromResponsesAndTheWebLoader) {
    // Written into the running server's document root, so it can be fetched at once.
    testpeers::WriteFile(s_nginx->dir() / "htdocs/img.png", Png(3, 2));
    std::shared_ptr<HttpManagerCSResp> got;
    NormalHttpManager::HttpGetRequest(Url("/img.png"), StringMap{}, [&](std::shared_ptr<HttpManagerCSResp> r) { got = r; });
    ASSERT_TRUE(Wait(got));
    auto tex = got->texture();
    ASSERT_NE(tex, nullptr);
    // The texture is decoded at the first call and kept, so a second call returns the same object.
    EXPECT_EQ(tex, got->texture()) << "made once";
    EXPECT_EQ(tex->width(), 3);
    EXPECT_EQ(tex->height(), 2);
    EXPECT_EQ(tex->format(), engine::TextureFormat::RGBA32);
    // The last column and row of the 3 by 2 image; 200, 10, 20 is C8 0A 14 in hex.
    EXPECT_EQ(tex->GetPixel(2, 1), (std::array<std::uint8_t, 4>{0xC8, 0x0A, 0x14, 0xFF}));

    // The web loader, awaited from a frame task.
    engine::ComponentRegistry::Instance().Register<Loader>("Test.Loader");
    auto* owner = engine.CreateObject("loader")->AddComponent<Loader>();
    // The width starts at -1 to tell a task that never finished from one that found no texture,
    // which stores 0.
    struct Outcome {
        bool done = false;
        std::string error;
        std::size_t bytes = 0;
        int width = -1;
    };
    // Outcomes are passed by reference and written frames later, so they must outlive the tasks;
    // the TickUntil below waits for all three.
    auto run = [&](std::string url, Outcome& out) {
        // The coroutine takes its inputs as parameters and captures nothing. Parameters are kept
        // in the coroutine's frame, while captures would belong to the lambda object, which is
        // gone when the task resumes after co_await.
        owner->StartTask([](std::string u, Outcome& o) -> engine::FrameTask {
            engine::WebLoad load(u);
            co_await load.wait();
            // There is no co_await after this line, so the polling test cannot see done before the
            // other fields are filled.
            o.done = true;
            o.error = load.error();
            o.bytes = load.bytes().size();
            auto t = load.texture();
            o.width = t ? t->width() : 0;
        }(std::move(url), out));
    };
    Outcome image, text, missing;
    // The three loads are started together and overlap, each writing to its own Outcome.
    run(Url("/img.png"), image);
    run(Url("/small.txt"), text);
    run(Url("/nothing.png"), missing);
    ASSERT_TRUE(TickUntil([&] { return image.done && text.done && missing.done; }));
    EXPECT_EQ(image.error, "");
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(text.bytes, 17u);
    EXPECT_EQ(text.width, 0) << "a body that is no image gives no texture";
    // The loader puts "HTTP " before the status, where the managers' error is the bare number.
    EXPECT_EQ(missing.error, "HTTP 404");
    // An unsupported scheme fails in the constructor, before there is anything to wait for.
    EXPECT_THROW(engine::WebLoad("ftp://127.0.0.1/x"), std::invalid_argument);
}

}  // namespace
}  // namespace ardel
