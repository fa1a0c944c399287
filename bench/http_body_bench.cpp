// Peak memory of receiving one large HTTP response body (64 MiB from nginx
// on loopback), counted over every operator new while the request runs:
//   BM_HttpClientBody   through HttpClient, which takes room for the
//                       declared length once
//   BM_CurlAppendBody   a bare curl easy handle appending to a std::string
//                       (the buffer grows by doubling)
// Each reports its peak per body byte; the ratio of the two is printed
// after the run. One copy of the body is 1.00.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "bench/bench_report.h"
#include "engine/base/log.h"
#include "engine/net/http_client.h"
#include "engine/scene/engine.h"
#include "tests/support/net_peers.h"

namespace {

std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void* Counted(std::size_t size) {
    // The size sits before the block, so delete knows what goes.
    auto* p = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!p) throw std::bad_alloc();
    *p = size;
    const long long now = g_live.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return reinterpret_cast<char*>(p) + sizeof(std::max_align_t);
}
void Uncounted(void* block) {
    if (!block) return;
    auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(block) - sizeof(std::max_align_t));
    g_live.fetch_sub(static_cast<long long>(*p));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Counted(size); }
void* operator new[](std::size_t size) { return Counted(size); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }

namespace {

using namespace ardel;

constexpr std::size_t kBody = 64u << 20;

testpeers::NginxServer& Nginx() {
    static testpeers::NginxServer server;
    return server;
}
std::string BodyUrl() {
    static const std::string url = [] {
        testpeers::WriteFile(Nginx().dir() / "htdocs/body.bin", std::string(kBody, 'b'));
        return Nginx().url("/body.bin");
    }();
    return url;
}

double g_client = 0, g_curl = 0;

// The peak above what was live before, per body byte.
double PeakPerByte(long long before) { return static_cast<double>(g_peak.load() - before) / kBody; }

void BM_HttpClientBody(benchmark::State& state) {
    const std::string url = BodyUrl();
    engine::Engine eng(std::make_unique<engine::FixedClock>(0.02));
    engine::HttpClientSettings noCache;
    noCache.cacheEntries = 0;
    engine::HttpClient::Instance().Configure(noCache);
    double worst = 0;
    for (auto _ : state) {
        std::shared_ptr<const engine::HttpResponse> got;
        bool done = false;
        const long long before = g_live.load();
        g_peak.store(before);
        auto req = engine::HttpRequest::Create(engine::HttpMethod::Get, url,
                                               [&](engine::HttpRequest&, std::shared_ptr<const engine::HttpResponse> r) {
                                                   got = std::move(r);
                                                   done = true;
                                               });
        req->Send();
        while (!done) eng.Tick();
        if (!got || got->body.size() != kBody) state.SkipWithError("the body did not arrive whole");
        worst = std::max(worst, PeakPerByte(before));
    }
    state.counters["peak_per_body"] = worst;
    g_client = worst;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBody));
    engine::HttpClient::Instance().Configure({});
}
BENCHMARK(BM_HttpClientBody)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CurlAppendBody(benchmark::State& state) {
    const std::string url = BodyUrl();
    double worst = 0;
    for (auto _ : state) {
        CURL* easy = curl_easy_init();
        auto body = std::make_unique<std::string>();
        const long long before = g_live.load();
        g_peak.store(before);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char* d, std::size_t s, std::size_t n, void* u) {
            static_cast<std::string*>(u)->append(d, s * n);
            return s * n;
        });
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, body.get());
        if (curl_easy_perform(easy) != CURLE_OK || body->size() != kBody) state.SkipWithError("the body did not arrive whole");
        worst = std::max(worst, PeakPerByte(before));
        curl_easy_cleanup(easy);
    }
    state.counters["peak_per_body"] = worst;
    g_curl = worst;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBody));
}
BENCHMARK(BM_CurlAppendBody)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ardel::engine::Log::SetSink([](const ardel::engine::LogEntry&) {});
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder&) {
        if (g_client > 0 && g_curl > 0) {
            std::printf("peak memory per body byte: BM_HttpClientBody %.2f, BM_CurlAppendBody %.2f; ratio %.2f\n", g_client,
                        g_curl, g_client / g_curl);
        }
    });
}
