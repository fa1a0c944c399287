// Start-up and memory of whole processes: `ardel lua -e 'local x = 1'`
// against `luajit -e 'local x = 1'` (wall time per start, and the child's
// peak resident set), and the peak resident set of
// `ardel run examples/demo --frames 1`. The two starts alternate within one
// benchmark, so that whatever else the machine does meanwhile weighs on both
// alike; the ratio is the median of the ratios of neighbouring pairs. The
// resident figure is the kernel's own peak for the child. That peak includes
// the child's moments before it became the new program, when it still was
// this one, so a figure below this program's own resident size reads as that
// size (luajit's does). Prints the time ratio (limit 4) and the resident
// figures (limits 12 MiB and 20 MiB).
#include <benchmark/benchmark.h>

#include "bench/bench_report.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef ARDEL_PROGRAM
#error "ARDEL_PROGRAM names the ardel program to start"
#endif
#ifndef ARDEL_DEMO
#error "ARDEL_DEMO names the demo content folder"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The luajit command on PATH, or empty.
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// Starts argv with its output dropped and waits; returns the child's peak
// resident set in KiB, or -1 when it could not start or did not exit 0.
long RunOnce(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

long Median(std::vector<long> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}
double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Times whole runs of argv; the counter peak_rss_kib is the median of the
// children's peaks.
void Measure(benchmark::State& state, const std::vector<std::string>& argv) {
    std::vector<long> peaks;
    for (auto _ : state) {
        const long peak = RunOnce(argv);
        if (peak < 0) {
            state.SkipWithError(("did not run: " + argv[0]).c_str());
            return;
        }
        peaks.push_back(peak);
    }
    state.counters["peak_rss_kib"] = static_cast<double>(Median(peaks));
}

// Wall time of one run of argv in milliseconds and its peak resident set,
// or a negative time when it did not run.
std::pair<double, long> TimedRun(const std::vector<std::string>& argv) {
    const auto start = std::chrono::steady_clock::now();
    const long peak = RunOnce(argv);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return {peak < 0 ? -1.0 : took.count(), peak};
}

// One iteration starts ardel lua, then luajit (the order alternating). The
// iteration time is the pair's; the counters hold each program's median
// time and peak, and the median ratio of the pairs.
void BM_StartArdelLuaAndLuajit(benchmark::State& state) {
    const std::string luajit = FindOnPath("luajit");
    if (luajit.empty()) {
        state.SkipWithError("no luajit command on PATH (Debian: luajit2)");
        return;
    }
    const std::vector<std::string> ours = {ARDEL_PROGRAM, "lua", "-e", "local x = 1"};
    const std::vector<std::string> base = {luajit, "-e", "local x = 1"};
    std::vector<double> oursMs, baseMs, ratios;
    std::vector<long> oursPeak, basePeak;
    bool ardelFirst = true;
    for (auto _ : state) {
        std::pair<double, long> a, b;
        if (ardelFirst) {
            a = TimedRun(ours);
            b = TimedRun(base);
        } else {
            b = TimedRun(base);
            a = TimedRun(ours);
        }
        ardelFirst = !ardelFirst;
        if (a.first < 0 || b.first < 0) {
            state.SkipWithError(("did not run: " + (a.first < 0 ? ours[0] : base[0])).c_str());
            return;
        }
        oursMs.push_back(a.first);
        baseMs.push_back(b.first);
        ratios.push_back(a.first / b.first);
        oursPeak.push_back(a.second);
        basePeak.push_back(b.second);
    }
    state.counters["ardel_ms"] = Median(oursMs);
    state.counters["luajit_ms"] = Median(baseMs);
    state.counters["ratio"] = Median(ratios);
    state.counters["ardel_rss_kib"] = static_cast<double>(Median(oursPeak));
    state.counters["luajit_rss_kib"] = static_cast<double>(Median(basePeak));
}
BENCHMARK(BM_StartArdelLuaAndLuajit)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of the demo, in a data folder of its own.
void BM_RunDemoOneFrame(benchmark::State& state) {
    const fs::path data = fs::temp_directory_path() / ("ardel-bench-startup-" + std::to_string(::getpid()));
    Measure(state, {ARDEL_PROGRAM, "run", ARDEL_DEMO, "--frames", "1", "--data", data.string()});
    std::error_code ignored;
    fs::remove_all(data, ignored);
}
BENCHMARK(BM_RunDemoOneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        if (const auto* pair = r.Find("BM_StartArdelLuaAndLuajit")) {
            const auto& c = pair->counters;
            std::printf("ratio BM_StartArdelLua/BM_StartLuajit: %.2f (limit 4.0; medians %.2f ms and %.2f ms)\n",
                        c.at("ratio"), c.at("ardel_ms"), c.at("luajit_ms"));
            rusage self{};
            ::getrusage(RUSAGE_SELF, &self);
            std::printf("peak resident: ardel lua %.1f MiB (limit 12), luajit %.1f MiB (no figure reads below this "
                        "program's own %.1f MiB)\n",
                        c.at("ardel_rss_kib") / 1024.0, c.at("luajit_rss_kib") / 1024.0,
                        static_cast<double>(self.ru_maxrss) / 1024.0);
        }
        if (const auto* demo = r.Find("BM_RunDemoOneFrame")) {
            std::printf("peak resident: ardel run examples/demo --frames 1 %.1f MiB (limit 20)\n",
                        demo->counters.at("peak_rss_kib") / 1024.0);
        }
    });
}
