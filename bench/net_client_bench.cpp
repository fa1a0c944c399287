// The networking clients against bare library loops on the same loopback
// peers, in the same run:
//   BM_WebSocketDeliver/1024  10,000 binary messages of 1 KiB from our test
//                             server through the client, the component's queue
//                             and the per-frame drain to a native callback
//   BM_BeastReceive/1024      the same burst read by a bare Beast client loop
//   BM_HttpGetKeepAlive       1,000 GETs of a small nginx file, one after the
//                             other, through NormalHttpManager (cache off)
//   BM_CurlEasyLoop           the same GETs through one bare curl easy handle
// Ratios are printed after the run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "engine/scene/engine.h"
#include "engine/net/http_client.h"
#include "engine/base/log.h"
#include "net/net_manager.h"
#include "net/net_websocket_comp.h"
#include "script/register.h"
#include "tests/support/net_peers.h"

namespace {

using namespace ardel;
using Clock = std::chrono::steady_clock;

constexpr int kMessages = 10000;
constexpr int kRequests = 1000;

testpeers::WsTestServer& WsServer() {
    static testpeers::WsTestServer server;
    return server;
}
testpeers::NginxServer& Nginx() {
    static testpeers::NginxServer server;
    return server;
}

struct Rate {
    double items = 0;
    double seconds = 0;
    double perSecond() const { return seconds > 0 ? items / seconds : 0; }
};
Rate g_deliver, g_beast, g_http, g_curl;

std::unique_ptr<engine::Engine> MakeEngine() {
    auto e = std::make_unique<engine::Engine>(std::make_unique<engine::FixedClock>(0.02));
    e->CreateObject("Ardel");
    return e;
}

void BM_WebSocketDeliver(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    auto eng = MakeEngine();
    auto* comp = NetWebSocketComp::CreateSocket();
    bool opened = false;
    int received = 0;
    std::size_t bytes = 0;
    comp->OnOpen([&](const std::string&) { opened = true; });
    comp->OnData([&](const std::string& d) {
        ++received;
        bytes += d.size();
    });
    comp->Open(WsServer().url());
    while (!opened) eng->Tick();
    const std::string command = "!burst " + std::to_string(kMessages) + " " + std::to_string(size);
    for (auto _ : state) {
        received = 0;
        auto t0 = Clock::now();
        comp->Send(std::string_view(command));
        while (received < kMessages) eng->Tick();
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        g_deliver.items += kMessages;
        g_deliver.seconds += s;
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kMessages);
    comp->Close();
}
BENCHMARK(BM_WebSocketDeliver)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BeastReceive(benchmark::State& state) {
    namespace beast = boost::beast;
    const auto size = static_cast<std::size_t>(state.range(0));
    boost::asio::io_context io;
    boost::asio::ip::tcp::resolver resolver(io);
    beast::websocket::stream<boost::asio::ip::tcp::socket> ws(io);
    auto results = resolver.resolve("127.0.0.1", std::to_string(WsServer().port()));
    boost::asio::connect(ws.next_layer(), results);
    ws.handshake("127.0.0.1", "/");
    const std::string command = "!burst " + std::to_string(kMessages) + " " + std::to_string(size);
    beast::flat_buffer buffer;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ws.text(true);
        ws.write(boost::asio::buffer(command));
        for (int i = 0; i < kMessages; ++i) {
            ws.read(buffer);
            // The same copy-out the client makes for each message.
            std::string msg = beast::buffers_to_string(buffer.data());
            bytes += msg.size();
            buffer.consume(buffer.size());
        }
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        g_beast.items += kMessages;
        g_beast.seconds += s;
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kMessages);
    ws.close(beast::websocket::close_code::normal);
}
BENCHMARK(BM_BeastReceive)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HttpGetKeepAlive(benchmark::State& state) {
    auto eng = MakeEngine();
    engine::HttpClientSettings noCache;
    noCache.cacheEntries = 0;
    engine::HttpClient::Instance().Configure(noCache);
    const std::string url = Nginx().url("/small.txt");
    int done = 0;
    bool failed = false;
    HttpRespCallback next = [&](std::shared_ptr<HttpManagerCSResp> r) {
        failed = failed || r->error().has_value() || r->bytesDownloaded() != 17;
        if (++done < kRequests) NormalHttpManager::HttpGetRequest(url, StringMap{}, next);
    };
    for (auto _ : state) {
        done = 0;
        auto t0 = Clock::now();
        NormalHttpManager::HttpGetRequest(url, StringMap{}, next);
        while (done < kRequests) eng->Tick();
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        g_http.items += kRequests;
        g_http.seconds += s;
    }
    if (failed) state.SkipWithError("a request failed");
    state.SetItemsProcessed(state.iterations() * kRequests);
    engine::HttpClient::Instance().Configure({});
}
BENCHMARK(BM_HttpGetKeepAlive)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CurlEasyLoop(benchmark::State& state) {
    const std::string url = Nginx().url("/small.txt");
    CURL* easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char* d, std::size_t s, std::size_t n, void* u) {
        static_cast<std::string*>(u)->append(d, s * n);
        return s * n;
    });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    bool failed = false;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kRequests; ++i) {
            body.clear();
            long status = 0;
            failed = failed || curl_easy_perform(easy) != CURLE_OK;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            failed = failed || status != 200 || body.size() != 17;
        }
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        g_curl.items += kRequests;
        g_curl.seconds += s;
    }
    curl_easy_cleanup(easy);
    if (failed) state.SkipWithError("a request failed");
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_CurlEasyLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ardel::RegisterClasses();
    ardel::engine::Log::SetSink([](const ardel::engine::LogEntry&) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (g_beast.perSecond() > 0 && g_deliver.perSecond() > 0) {
        std::printf("BM_WebSocketDeliver/1024 / BM_BeastReceive/1024 = %.2f (%.0f vs %.0f messages/s)\n",
                    g_deliver.perSecond() / g_beast.perSecond(), g_deliver.perSecond(), g_beast.perSecond());
    }
    if (g_curl.perSecond() > 0 && g_http.perSecond() > 0) {
        std::printf("BM_HttpGetKeepAlive / BM_CurlEasyLoop = %.2f (%.0f vs %.0f requests/s)\n",
                    g_http.perSecond() / g_curl.perSecond(), g_http.perSecond(), g_curl.perSecond());
    }
    benchmark::Shutdown();
    return 0;
}
