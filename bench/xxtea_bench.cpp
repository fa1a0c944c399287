// Script decryption speed: the whole container (a new buffer holding the
// checked plaintext) against a plain C build of the published algorithm
// deciphering a copy of the same file in place, and against a byte-wise pass
// over the data, which is the least any loader must spend touching a file once.
#include <benchmark/benchmark.h>

#include "bench/bench_report.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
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

// Corrected Block TEA as published (Wheeler and Needham, "Correction to
// xtea", 1998), straightforward C: n > 1 enciphers n words, n < -1 deciphers -n.
#define XXTEA_DELTA 0x9e3779b9
#define XXTEA_MX (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)))
void btea(uint32_t* v, int n, const uint32_t key[4]) {
    uint32_t y, z, sum;
    unsigned p, rounds, e;
    if (n > 1) {
        rounds = 6 + 52 / n;
        sum = 0;
        z = v[n - 1];
        do {
            sum += XXTEA_DELTA;
            e = (sum >> 2) & 3;
            for (p = 0; p < (unsigned)n - 1; p++) {
                y = v[p + 1];
                z = v[p] += XXTEA_MX;
            }
            y = v[0];
            z = v[n - 1] += XXTEA_MX;
        } while (--rounds);
    } else if (n < -1) {
        n = -n;
        rounds = 6 + 52 / n;
        sum = rounds * XXTEA_DELTA;
        y = v[0];
        do {
            e = (sum >> 2) & 3;
            for (p = n - 1; p > 0; p--) {
                z = v[p - 1];
                y = v[p] -= XXTEA_MX;
            }
            z = v[n - 1];
            y = v[0] -= XXTEA_MX;
            sum -= XXTEA_DELTA;
        } while (--rounds);
    }
}

// Baseline: the same file copied into a word buffer made once, deciphered in
// place with the published code, its length word checked.
void BM_XXTEAReference(benchmark::State& state) {
    const auto key = ardel::xxtea::MakeKey("bench key");
    const Bytes file = ScriptFile(static_cast<std::size_t>(state.range(0)), key);
    const int n = static_cast<int>(file.size() / 4);
    std::vector<uint32_t> v(static_cast<std::size_t>(n));
    const auto expected = ardel::xxtea::DecryptContainer(file, key);
    for (auto _ : state) {
        std::memcpy(v.data(), file.data(), file.size());
        btea(v.data(), -n, key.data());
        if (v.back() != static_cast<uint32_t>(state.range(0))) state.SkipWithError("length word does not match");
        benchmark::DoNotOptimize(v.data());
        benchmark::ClobberMemory();
    }
    // The same plaintext as the container gives, so both measure the same work.
    if (!expected || std::memcmp(v.data(), expected->data(), expected->size()) != 0) {
        state.SkipWithError("reference and container disagree");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_XXTEAReference)->Arg(1 << 20);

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
        if (!xxtea) return;
        const double ours = xxtea->counters.at("bytes_per_second");
        if (const auto* ref = r.Find("BM_XXTEAReference")) {
            const double theirs = ref->counters.at("bytes_per_second");
            std::printf("XXTEA container decrypt: %.1f MiB/s; published algorithm in place: %.1f MiB/s; ratio container/reference: %.2fx\n",
                        ours / (1 << 20), theirs / (1 << 20), ours / theirs);
        }
        if (const auto* base = r.Find("BM_XorPass")) {
            const double theirs = base->counters.at("bytes_per_second");
            std::printf("XXTEA decrypt: %.1f MiB/s; XOR pass: %.1f MiB/s; ratio XOR/XXTEA: %.2f\n", ours / (1 << 20),
                        theirs / (1 << 20), theirs / ours);
        }
    });
}
