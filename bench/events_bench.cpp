// Emit of a one-integer event to 100 native listeners, against calling 100
// std::functions from a vector (the baseline). Prints the ratio.
#include <benchmark/benchmark.h>

#include "bench/bench_report.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "events/event_action.h"

namespace {

// Listeners do the same small work in both benchmarks.
struct Sink {
    long total = 0;
};

void BM_EmitListeners(benchmark::State& state) {
    Sink sink;
    ardel::EventAction<int> action;
    for (int i = 0; i < state.range(0); ++i) {
        action.On([&sink](int v) { sink.total += v; });
    }
    const std::vector<ardel::EventValue> args{1};
    for (auto _ : state) {
        action.Emit(std::span<const ardel::EventValue>(args));
        benchmark::DoNotOptimize(sink.total);
    }
    if (sink.total != static_cast<long>(state.iterations()) * state.range(0)) {
        state.SkipWithError("listeners were not all called");
    }
}
BENCHMARK(BM_EmitListeners)->Arg(100);

void BM_StdFunctionLoop(benchmark::State& state) {
    Sink sink;
    std::vector<std::function<void(int)>> functions;
    for (int i = 0; i < state.range(0); ++i) {
        functions.emplace_back([&sink](int v) { sink.total += v; });
    }
    int arg = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(arg);
        for (const auto& f : functions) {
            f(arg);
        }
        benchmark::DoNotOptimize(sink.total);
    }
}
BENCHMARK(BM_StdFunctionLoop)->Arg(100);

}  // namespace

int main(int argc, char** argv) {
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        const auto* emit = r.Find("BM_EmitListeners/100");
        const auto* base = r.Find("BM_StdFunctionLoop/100");
        if (emit && base && base->time > 0) {
            std::printf("ratio BM_EmitListeners/100 : BM_StdFunctionLoop/100 = %.3f (limit 1.5)\n", emit->time / base->time);
        }
    });
}
