// The live reload of `ardel run --watch`: the time from a saved script to the
// first frame that runs its new code, over 50 saves of one script of the
// demo. The baseline is what a reload saves the developer: a cold start of
// the same demo (`ardel run --frames 1`, process start to exit).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/bench_report.h"
#include "tests/support/watched_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kArdel = std::string(ARDEL_BINARY_DIR) + "/bin/ardel";

// A copy of the demo, built, in a folder of its own.
struct Demo {
    fs::path root;
    fs::path content;
    fs::path script;
    std::string original;

    Demo() {
        char pattern[] = "/tmp/ardel-reload-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        content = root / "demo";
        fs::copy(fs::path(ARDEL_SOURCE_DIR) / "examples/demo", content, fs::copy_options::recursive);
        if (std::system((kArdel + " build " + content.string() + " > /dev/null").c_str()) != 0) {
            std::fprintf(stderr, "reload_bench: ardel build of the demo copy failed\n");
        }
        script = content / "scripts/demo/Greeter.lua";
        std::ifstream in(script);
        std::stringstream ss;
        ss << in.rdbuf();
        original = ss.str();
    }
    ~Demo() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Greeter.lua whose Awake says "[Reload]probe N".
    void Save(int version) const {
        std::string text = original;
        const std::string awake = "function Greeter:Awake()";
        text.replace(text.find(awake), awake.size(),
                     awake + "\n    Log.Info(\"probe " + std::to_string(version) + "\", \"Reload\")");
        std::ofstream(script, std::ios::trunc) << text;
    }
    std::string Run(const std::string& args) const {
        return "exec " + kArdel + " run " + content.string() + " --data " + (root / "data").string() + " " + args;
    }
    static Demo& Get() {
        static Demo demo;
        return demo;
    }
};

using Process = ardel::testsupport::WatchedProcess;

void BM_ReloadAfterSave(benchmark::State& state) {
    Demo& demo = Demo::Get();
    // One watched run for every repetition: each repetition is one save.
    static std::unique_ptr<Process> run;
    static int version = 0;
    if (!run) {
        run = std::make_unique<Process>(demo.Run("--watch --no-build --timeout 900"));
        if (!run->WaitFor("running 'demo'", 60)) {
            state.SkipWithError("the watched demo did not start");
            return;
        }
    }
    for (auto _ : state) {
        ++version;
        const auto saved = Clock::now();
        demo.Save(version);
        if (!run->WaitFor("[Reload]probe " + std::to_string(version), 30)) {
            state.SkipWithError("no reload seen within 30 s");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - saved).count());
    }
}
BENCHMARK(BM_ReloadAfterSave)->UseManualTime()->Iterations(1)->Repetitions(50)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_ColdStart(benchmark::State& state) {
    Demo& demo = Demo::Get();
    for (auto _ : state) {
        const auto start = Clock::now();
        Process once(demo.Run("--no-build --frames 1"));
        if (!once.WaitFor("ran 1 frames", 60)) {
            state.SkipWithError("the demo did not run");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_ColdStart)->UseManualTime()->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return ardel::bench::RunAndReport(argc, argv, [](const ardel::bench::Recorder& r) {
        const auto* reload = r.Find("BM_ReloadAfterSave");
        if (!reload) return;
        std::printf("reload after a save (median of 50 saves of demo/Greeter.lua): %.1f ms (at most 300 ms wanted)\n",
                    reload->time / 1e6);
        if (const auto* cold = r.Find("BM_ColdStart")) {
            std::printf("cold start of the demo (median of 10): %.1f ms; ratio reload/cold start: %.2f\n",
                        cold->time / 1e6, reload->time / cold->time);
        }
    });
}
