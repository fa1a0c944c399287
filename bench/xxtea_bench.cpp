// Script decryption speed against a plain byte-wise pass over the same data,
// which is the least any loader must spend touching a file once.
#include <benchmark/benchmark.h>

#include "bench/bench_report.h"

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

}  // namespace

int main(int argc, char** argv) {
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        const auto* xxtea = r.Find("BM_XXTEADecrypt");
        const auto* base = r.Find("BM_XorPass");
        if (!xxtea || !base) return;
        double ours = xxtea->counters.at("bytes_per_second"), theirs = base->counters.at("bytes_per_second");
        std::printf("XXTEA decrypt: %.1f MiB/s; XOR pass: %.1f MiB/s; ratio XOR/XXTEA: %.2f\n", ours / (1 << 20),
                    theirs / (1 << 20), theirs / ours);
    });
}
