// The response body limit against a python peer on loopback: a body past
// maxResponseBytes ends the request without a response ("408" to scripts),
// with or without a declared length, and a log line names the limit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "bridge/lua_env.h"
#include "engine/net/http_client.h"
#include "net/net_manager.h"
#include "support/net_peers.h"
#include "tests/net/net_fixture.h"

namespace ardel {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Fetches bodies of chosen sizes from a python child process while HttpClient is limited to 1 MiB,
// and checks the outcome at the limit and one byte past it. The suite starts the peer once and
// reads its port from the first line it prints. The fixture's constructor sets the limit on the
// shared client, and its destructor lets requests finish and restores the defaults. Get ties one
// request to a Got record and ticks the engine until the completion has run; the script test goes
// through Lua and sets a limit of its own.
class HttpLimitTest : public nettest::NetFixture {
public:
    static void SetUpTestSuite() {
        s_peer = new testpeers::ChildProcess({"/usr/bin/python3", ARDEL_SOURCE_DIR "/tests/net/http_big_peer.py"});
        // No line within 10 seconds leaves the port empty, and the tests assert on that before
        // they build a URL.
        s_port = s_peer->ReadLine(10s).value_or("");
    }
    static void TearDownTestSuite() {
        delete s_peer;
        s_peer = nullptr;
    }
    HttpLimitTest() {
        engine::HttpClient::Instance().ClearCache();
        auto s = engine::HttpClientSettings{};
        s.maxResponseBytes = kLimit;
        engine::HttpClient::Instance().Configure(s);
    }
    ~HttpLimitTest() override {
        // Waiting comes before the reset and before the base destructor, while this fixture can
        // still tick the engine that delivers completions.
        TickUntil([] { return engine::HttpClient::Instance().inFlight() == 0; });
        engine::HttpClient::Instance().Configure({});
    }
    static std::string Url(const std::string& path) { return "http://127.0.0.1:" + s_port + path; }

    struct Got {
        bool done = false;
        std::shared_ptr<const engine::HttpResponse> resp;
        std::string error;
    };
    Got Get(const std::string& path) {
        // Shared with the callback: if the wait below times out, Get returns, and a late
        // completion still writes to a live record.
        auto got = std::make_shared<Got>();
        auto req = engine::HttpRequest::Create(engine::HttpMethod::Get, Url(path),
                                               [got](engine::HttpRequest& r, std::shared_ptr<const engine::HttpResponse> resp) {
                                                   got->done = true;
                                                   got->resp = std::move(resp);
                                                   got->error = r.errorText();
                                               });
        // The request has to reach the peer, not be answered from an earlier test's body.
        req->SetUseCache(false);
        req->Send();
        EXPECT_TRUE(TickUntil([&] { return got->done; })) << path;
        return *got;
    }

    // 1 << 20 = 1048576, the number the expected log text spells out.
    static constexpr std::uint64_t kLimit = 1 << 20;
    static inline testpeers::ChildProcess* s_peer = nullptr;
    static inline std::string s_port;
};

TEST_F(HttpLimitTest, ABodyPastTheLimitEndsTheRequestWithoutAResponse) {
    ASSERT_FALSE(s_port.empty()) << "the python peer did not start";
    const std::string limitText = "larger than maxResponseBytes (1048576 bytes)";
    // The number is the body size, and the chunked paths declare no length. 1048577 is one byte
    // over, so the limit must be exact both when it is read from a header and when it is counted
    // on arrival.
    for (const char* path : {"/3000000", "/chunked/3000000", "/1048577", "/chunked/1048577"}) {
        SCOPED_TRACE(path);
        Got got = Get(path);
        EXPECT_EQ(got.resp, nullptr);
        EXPECT_THAT(got.error, HasSubstr(limitText));
        EXPECT_TRUE(Logged("HTTP " + Url(path) + ": the response body is " + limitText + "; the request failed"));
    }
}

TEST_F(HttpLimitTest, ABodyOfTheLimitArrivesWholeInOneBuffer) {
    ASSERT_FALSE(s_port.empty()) << "the python peer did not start";
    for (const char* path : {"/1048576", "/chunked/1048576"}) {
        SCOPED_TRACE(path);
        Got got = Get(path);
        ASSERT_NE(got.resp, nullptr) << got.error;
        EXPECT_EQ(got.resp->body.size(), kLimit);
        // Finding no byte other than 'b' rules out gaps or foreign bytes in a body of the right
        // length.
        EXPECT_EQ(got.resp->body.find_first_not_of('b'), std::string::npos);
    }
    // A declared length is taken at once: no buffer grown by doubling, which
    // at its peak holds the body one and a half times.
    Got declared = Get("/1000000");
    ASSERT_NE(declared.resp, nullptr);
    // 1000000 is no power of two, so a buffer grown by doubling would not normally end at exactly
    // this capacity.
    EXPECT_EQ(declared.resp->body.capacity(), 1000000u);
}

TEST_F(HttpLimitTest, ScriptsSetTheLimitAndSeeA408) {
    ASSERT_FALSE(s_port.empty()) << "the python peer did not start";
    lua::LuaEnv env;
    env.Globals().Set("bigUrl", Url("/5000"));
    env.Globals().Set("smallUrl", Url("/4000"));
    // Setting the limit to 0 must raise an error, which pcall turns into false. The limit of 4096
    // then stays in force: 5000 bytes fail and 4000 pass.
    env.Run(R"(
        got = {}
        CS.Application.maxResponseBytes = 4096
        got[1] = tostring(CS.Application.maxResponseBytes)
        got[2] = tostring(pcall(function() CS.Application.maxResponseBytes = 0 end))
        CS.NormalHttpManager.HttpGetRequest(bigUrl, {}, function(resp)
            got[#got + 1] = "big " .. tostring(resp.error) .. " " .. tostring(resp.bytes)
        end)
    )", "limit");
    // Two values from the script and one reply make three. Waiting here before the second request
    // fixes the order of the entries compared at the end.
    ASSERT_TRUE(TickUntil([&] { return env.Run<int>("return #got", "count") >= 3; }));
    env.Run(R"(
        CS.NormalHttpManager.HttpGetRequest(smallUrl, {}, function(resp)
            got[#got + 1] = "small " .. tostring(resp.error) .. " " .. #resp.bytes
        end)
    )", "limit2");
    ASSERT_TRUE(TickUntil([&] { return env.Run<int>("return #got", "count") >= 4; }));
    EXPECT_EQ(env.Run<std::vector<std::string>>("return got", "got"),
              (std::vector<std::string>{"4096", "false", "big 408 nil", "small nil 4000"}));
}

}  // namespace
}  // namespace ardel
