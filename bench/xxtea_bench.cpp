// Script decryption speed against a plain byte-wise pass over the same data,
// which is the least any loader must spend touching a file once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "content/xxtea.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ScriptFile(std::size_t size, const ardel::xxtea::Key& key) {
    std::mt19937 rng(1);
    Bytes plain(size);
    for (auto& b : plain) b = static_cast<std::uint8_t>(' ' + rng() % 95);
    return ardel::xxtea::EncryptContainer(plain, key);
}

void BM_XXTEADecrypt(benchmark::State& state) {
    const auto key = ardel::xxtea::MakeKey("bench key");
    const Bytes file = ScriptFile(static_cast<std::size_t>(state.range(0)), key);
    for (auto _ : state) {
        auto plain = ardel::xxtea::DecryptContainer(file, key);
        if (!plain) state.SkipWithError("decryption failed");
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_XXTEADecrypt)->Arg(1 << 20);

// Baseline: XOR every byte of a copy with a key byte (reads and writes each byte once).
void BM_XorPass(benchmark::State& state) {
    const Bytes file = ScriptFile(static_cast<std::size_t>(state.range(0)), ardel::xxtea::MakeKey("bench key"));
    for (auto _ : state) {
        Bytes out(file.size());
        for (std::size_t i = 0; i < file.size(); ++i) out[i] = file[i] ^ static_cast<std::uint8_t>(0x5A + i);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_XorPass)->Arg(1 << 20);

// Keeps the bytes-per-second figure of each run for the ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end() && run.run_type == Run::RT_Iteration)
                rates[run.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto xxtea = reporter.rates.find("BM_XXTEADecrypt");
    const auto base = reporter.rates.find("BM_XorPass");
    if (xxtea != reporter.rates.end() && base != reporter.rates.end() && xxtea->second > 0) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "XXTEA decrypt: %.1f MiB/s; XOR pass: %.1f MiB/s; ratio XOR/XXTEA: %.2f",
                      xxtea->second / (1 << 20), base->second / (1 << 20), base->second / xxtea->second);
        std::cout << line << std::endl;
    }
    benchmark::Shutdown();
    return 0;
}
