// Soak: HTTP requests to a local nginx through a fault proxy
// (http_fault_proxy.py) that answers some late and resets others. Each
// completion runs once, no request outlives it, and memory does not grow
// from the first half to the second. 200 requests, 1000 with ARDEL_SOAK=long.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

#include "engine/net/http_client.h"
#include "net_fixture.h"
#include "support/net_peers.h"
#include "tests/net/soak.h"

namespace ardel {
namespace {

using engine::HttpClient;
using engine::HttpRequest;

class HttpSoak : public nettest::NetFixture {
public:
    ~HttpSoak() override {
        TickUntil([] { return HttpClient::Instance().inFlight() == 0; });
        HttpClient::Instance().Configure({});
    }
};

enum class Fault { None, Slow, Reset };

// Requests through a proxy in front of nginx that answers 10% of them late
// and resets 5%: each completion runs exactly once, with the answer or the
// error its fault calls for; no request outlives its completion, and the
// allocator's in-use bytes after the second half match the first.
TEST_F(HttpSoak, SlowAndResetResponsesEachCompleteOnce) {
    // The fixture keeps every log line; a soak of errors would grow it.
    engine::Log::SetSink(nullptr);
    const long total = soak::Size(200, 1000);
    const std::size_t kWindow = 32;  // requests in flight at once
    testpeers::NginxServer nginx;
    const std::string upstream = nginx.url("/");
    const std::string upstreamPort = upstream.substr(17, upstream.size() - 18);  // "http://127.0.0.1:" PORT "/"
    testpeers::ChildProcess proxy(
        {"/usr/bin/python3", ARDEL_SOURCE_DIR "/tests/net/http_fault_proxy.py", upstreamPort, "300"});
    auto port = proxy.ReadLine(std::chrono::seconds(10));
    ASSERT_TRUE(port) << "the proxy did not start";

    struct Outcome {
        int calls = 0;
        long status = 0;
        bool bodyRight = false;
        std::string error;
    };
    std::vector<Outcome> outcomes(static_cast<std::size_t>(total));
    std::map<Fault, long> counts;
    auto faultOf = [](long i) { return i % 20 == 7 ? Fault::Reset : i % 10 == 3 ? Fault::Slow : Fault::None; };

    long completed = 0, alive = 0;
    auto runHalf = [&](long from, long to) {
        long next = from;
        std::vector<std::shared_ptr<HttpRequest>> live;  // ours until they complete
        std::vector<std::weak_ptr<HttpRequest>> sent;
        while (completed < to) {
            while (next < to && static_cast<std::size_t>(next - completed) < kWindow) {
                const long i = next++;
                const Fault f = faultOf(i);
                ++counts[f];
                std::string query = f == Fault::Reset ? "&fault=reset" : f == Fault::Slow ? "&fault=slow" : "";
                auto req = HttpRequest::Create(
                    engine::HttpMethod::Get, "http://127.0.0.1:" + *port + "/small.txt?n=" + std::to_string(i) + query,
                    [&outcomes, &completed, i](HttpRequest& r, std::shared_ptr<const engine::HttpResponse> resp) {
                        Outcome& o = outcomes[static_cast<std::size_t>(i)];
                        ++o.calls;
                        ++completed;
                        o.status = resp ? resp->status : 0;
                        o.bodyRight = resp && resp->body == "hello from nginx\n";
                        o.error = r.errorText();
                    });
                req->SetUseCache(false);
                req->Send();
                sent.push_back(req);
                live.push_back(std::move(req));
            }
            engine.Tick();
            std::erase_if(live, [](const auto& r) { return r->state() == HttpRequest::State::Done; });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Late duplicates would come in these frames.
        TickFor(std::chrono::milliseconds(100));
        // Gone now, so the memory figure that follows holds none of this half.
        alive += std::count_if(sent.begin(), sent.end(), [](const auto& w) { return !w.expired(); });
    };

    const auto started = std::chrono::steady_clock::now();
    const auto limit = std::chrono::seconds(soak::Long() ? 300 : 60);
    runHalf(0, total / 2);
    const soak::Memory firstHalf = soak::Measure();
    runHalf(total / 2, total);
    const soak::Memory secondHalf = soak::Measure();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_LT(seconds, std::chrono::duration<double>(limit).count());

    long ok = 0, failed = 0, wrong = 0, missing = 0, twice = 0;
    for (long i = 0; i < total; ++i) {
        const Outcome& o = outcomes[static_cast<std::size_t>(i)];
        if (o.calls == 0) ++missing;
        if (o.calls > 1) ++twice;
        const bool answered = o.status == 200 && o.bodyRight;
        const bool refused = o.status == 0 && !o.error.empty();
        if (answered) ++ok;
        if (refused) ++failed;
        if (faultOf(i) == Fault::Reset ? !refused : !answered) {
            ++wrong;
            ADD_FAILURE() << "request " << i << ": status " << o.status << ", error '" << o.error << "'";
        }
    }
    EXPECT_EQ(missing, 0) << "completions that never ran";
    EXPECT_EQ(twice, 0) << "completions that ran twice";
    EXPECT_EQ(alive, 0) << "requests still alive after their completion";
    EXPECT_EQ(HttpClient::Instance().inFlight(), 0u);
    EXPECT_EQ(wrong, 0);

    soak::Report("http: " + std::to_string(total) + " requests (" + std::to_string(counts[Fault::Slow]) + " slow, " +
                 std::to_string(counts[Fault::Reset]) + " reset) in " + std::to_string(seconds) + " s: " +
                 std::to_string(ok) + " answered, " + std::to_string(failed) + " failed, " +
                 std::to_string(missing) + " missing, " + std::to_string(twice) + " twice");
    soak::Report("http: allocator in use after the first half: " + soak::Kib(firstHalf.inUse) +
                 ", after the second: " + soak::Kib(secondHalf.inUse) + "; RSS " + soak::Kib(firstHalf.rss) +
                 " -> " + soak::Kib(secondHalf.rss) + soak::Checked());
    if (soak::kMemoryMeasured) {
        EXPECT_LT(secondHalf.inUse - firstHalf.inUse, 256 * 1024) << "memory grows with the requests";
    }
}

}  // namespace
}  // namespace ardel
