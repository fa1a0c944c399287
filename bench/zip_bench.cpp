// Unpacking speed of ZipUtility against the unzip program, on one archive of
// about 50 MiB holding 1,000 files of mixed sizes and kinds, in one run.
#include <benchmark/benchmark.h>

#include "bench/bench_report.h"
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "content/zip_utility.h"

// POSIX leaves this declaration to the program. BM_UnzipCommand passes it on, so the child runs
// with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 1000;
// Files go round the folders by i % 20 and into res or lua by i % 3, so each mod folder gets both
// kinds, 40 leaf folders in all.
constexpr int kFolders = 20;
constexpr std::uint64_t kTargetArchiveBytes = 50ull << 20;

// The destructor removes root, and with it the content, the archive and both output folders, which
// all lie below it.
struct Fixture {
    fs::path root;
    fs::path archive;
    std::uint64_t contentBytes = 0;
    std::uint64_t archiveBytes = 0;

    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "ardel-zip-bench-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so the string has to be writable
        // and root is set only afterwards.
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
        archive = root / "bench.zip";
        // Random bytes (like images and sounds) do not shrink; script text shrinks
        // about four times; with a 60/40 split by bytes the archive is ~63% of the content.
        Generate(root / "content", static_cast<std::uint64_t>(kTargetArchiveBytes / 0.63));
        std::vector<std::string> paths{(root / "content").string()};
        if (!ardel::ZipUtility::Zip(&paths, archive.string(), "", nullptr)) std::abort();
        archiveBytes = fs::file_size(archive);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void Generate(const fs::path& dir, std::uint64_t total) {
        // A fixed seed repeats the same sizes and contents from run to run with the same standard
        // library, which keeps results comparable.
        std::mt19937_64 rng(20171201);
        // Log-uniform sizes from 200 B to 1 MiB, scaled to the total.
        std::uniform_real_distribution<double> logSize(std::log(200.0), std::log(1024.0 * 1024));
        std::vector<double> sizes(kFiles);
        double sum = 0;
        for (auto& s : sizes) sum += (s = std::exp(logSize(rng)));
        static const char* const words[] = {"local", "function", "end", "return", "self", "if", "then",
                                            "nil", "true", "false", "CS.Kiv.Log", "table.insert", "=",
                                            "(", ")", "{", "}", "\n", "    ", "for", "i", "in", "pairs"};
        for (int i = 0; i < kFiles; ++i) {
            fs::path folder = dir / ("mod" + std::to_string(i % kFolders)) / (i % 3 ? "res" : "lua");
            fs::create_directories(folder);
            // A file drawn at 1% of the sum gets 1% of total. Rounding down costs less than a byte
            // a file, and scaled sizes may leave the range drawn from.
            auto size = static_cast<std::size_t>(sizes[i] / sum * static_cast<double>(total));
            std::string data;
            // The loops overshoot by at most 17 bytes (a 12-letter word, five digits and a space,
            // added at size - 1), so 32 spare bytes avoid a reallocation.
            data.reserve(size + 32);
            bool random = i % 5 < 2;  // the larger share of bytes is random
            if (random) {
                while (data.size() < size) {
                    std::uint64_t v = rng();
                    data.append(reinterpret_cast<const char*>(&v), sizeof v);
                }
            } else {
                while (data.size() < size) {
                    data += words[rng() % std::size(words)];
                    if (rng() % 4 == 0) data += std::to_string(rng() % 100000);
                    data += ' ';
                }
            }
            // Cuts the overshoot, if need be in mid-word, so that contentBytes counts exactly what
            // is written.
            data.resize(size);
            // fmt rather than "f" + std::to_string(i): GCC 12 at -O3 reports a
            // false -Wrestrict on a one-character literal plus a temporary string.
            std::ofstream(folder / fmt::format("f{}{}", i, random ? ".bin" : ".lua"), std::ios::binary)
                << data;
            contentBytes += size;
        }
    }
};

// Built on the first call, which main makes before the benchmarks start, so generating and zipping
// stay out of the timings.
Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void ClearOutput(const fs::path& out) {
    std::error_code ec;
    fs::remove_all(out, ec);
}

void BM_UnzipArchive(benchmark::State& state) {
    Fixture& data = Data();
    const fs::path out = data.root / "out-ours";
    for (auto _ : state) {
        // Deleting the previous output is not timed, and both benchmarks do it so that they write
        // new files rather than overwrite old ones.
        state.PauseTiming();
        ClearOutput(out);
        state.ResumeTiming();
        if (!ardel::ZipUtility::UnzipFile(data.archive.string(), out.string(), "", nullptr))
            state.SkipWithError("UnzipFile failed");
    }
    // The rate counts unpacked bytes, here and for the unzip program alike, so the two rates
    // compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.contentBytes));
    ClearOutput(out);
}

void BM_UnzipCommand(benchmark::State& state) {
    Fixture& data = Data();
    const fs::path out = data.root / "out-unzip";
    // argv points into these two strings, so they must stay alive and unchanged for the whole
    // loop.
    std::string archive = data.archive.string(), dir = out.string();
    std::vector<char*> argv{const_cast<char*>("unzip"), const_cast<char*>("-qq"), const_cast<char*>("-o"),
                            archive.data(), const_cast<char*>("-d"), dir.data(), nullptr};
    for (auto _ : state) {
        state.PauseTiming();
        ClearOutput(out);
        state.ResumeTiming();
        pid_t pid = 0;
        int status = 0;
        // The order matters: waitpid needs the pid from a successful spawn, and status means
        // something only after it. Any exit code but 0 counts as failure, even one unzip uses for
        // warnings.
        if (posix_spawnp(&pid, "unzip", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the unzip program failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.contentBytes));
    ClearOutput(out);
}

// Wall-clock time is needed because the work of the unzip child does not show in this process's
// own CPU time.
BENCHMARK(BM_UnzipArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_UnzipCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    Fixture& data = Data();
    benchmark::AddCustomContext("archive_bytes", std::to_string(data.archiveBytes));
    benchmark::AddCustomContext("content_bytes", std::to_string(data.contentBytes));
    benchmark::AddCustomContext("files", std::to_string(kFiles));
    // The limit is repeated in the callback's comparison and message, so all three have to change
    // together.
    benchmark::AddCustomContext("ratio_limit BM_UnzipArchive/BM_UnzipCommand", "1.2");
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        const auto* ours = r.Find("BM_UnzipArchive");
        const auto* theirs = r.Find("BM_UnzipCommand");
        // A benchmark without a result, for example one filtered out on the command line, gives no
        // ratio, and a zero time is kept out of the division.
        if (!ours || !theirs || theirs->time <= 0) return;
        double ratio = ours->time / theirs->time;
        // 540 ms against 500 ms prints 1.080 and ok, 650 ms prints 1.300 and OVER LIMIT. The
        // callback returns nothing, so the verdict is only printed.
        std::printf("BM_UnzipArchive/BM_UnzipCommand: %.3f (limit 1.2) %s\n", ratio, ratio <= 1.2 ? "ok" : "OVER LIMIT");
    });
}
