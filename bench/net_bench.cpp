// Frame packing and unpacking against a plain copy of the same bytes into a
// new buffer (the least any framing must do), in bytes per second.
#include <benchmark/benchmark.h>

#include "bench/bench_report.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "engine/base/log.h"
#include "net/net_helper.h"
#include "net/vesk_net_helper.h"

namespace {

std::string Payload(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

void BM_PackMessage(benchmark::State& state) {
    const std::string payload = Payload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string frame = ardel::VeskNetHelper::PackMessage("123456", 1001, payload);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PackMessage)->Arg(1024);

// The unpack itself, as an app that has switched information lines off sees it.
void BM_UnpackMessage(benchmark::State& state) {
    const std::string reply = std::string("\x01\x03\xE9\x00\x00", 5) + Payload(static_cast<std::size_t>(state.range(0)));
    ardel::engine::Log::SetInfoEnabled(false);
    for (auto _ : state) {
        ardel::VeskNet_S_Base r = ardel::VeskNetHelper::UnpackMessage(reply);
        benchmark::DoNotOptimize(r.proto.data());
    }
    ardel::engine::Log::SetInfoEnabled(true);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UnpackMessage)->Arg(1024);

// With its information line (which quotes the whole payload) written to a sink that drops it.
void BM_UnpackMessageLogged(benchmark::State& state) {
    const std::string reply = std::string("\x01\x03\xE9\x00\x00", 5) + Payload(static_cast<std::size_t>(state.range(0)));
    ardel::engine::Log::SetSink([](const ardel::engine::LogEntry&) {});
    for (auto _ : state) {
        ardel::VeskNet_S_Base r = ardel::VeskNetHelper::UnpackMessage(reply);
        benchmark::DoNotOptimize(r.proto.data());
    }
    ardel::engine::Log::SetSink({});
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UnpackMessageLogged)->Arg(1024);

void BM_NetHelperPackMessage(benchmark::State& state) {
    const std::string payload = Payload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string frame = ardel::NetHelper::PackMessage(payload, 1001);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_NetHelperPackMessage)->Arg(1024);

// Baseline: copy the payload into a freshly allocated buffer.
void BM_Memcpy(benchmark::State& state) {
    const std::string payload = Payload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string copy(payload.size(), '\0');
        std::memcpy(copy.data(), payload.data(), payload.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Memcpy)->Arg(1024);

}  // namespace

int main(int argc, char** argv) {
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        const auto* base = r.Find("BM_Memcpy/1024");
        if (!base) return;
        double baseRate = base->counters.at("bytes_per_second");
        for (const char* name : {"BM_PackMessage/1024", "BM_UnpackMessage/1024", "BM_UnpackMessageLogged/1024",
                                 "BM_NetHelperPackMessage/1024"}) {
            const auto* f = r.Find(name);
            if (!f) continue;
            double rate = f->counters.at("bytes_per_second");
            std::printf("%s: %.1f MB/s, %.2fx of the memcpy baseline (%.1f MB/s)\n", name, rate / 1e6, rate / baseRate,
                        baseRate / 1e6);
        }
        if (const auto* logged = r.Find("BM_UnpackMessageLogged/1024"); logged && base->time > 0) {
            std::printf("ratio BM_UnpackMessageLogged/1024 : BM_Memcpy/1024 = %.2f in time (limit 2.0)\n",
                        logged->time / base->time);
        }
    });
}
