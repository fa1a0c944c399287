// The live reload of `ardel run --watch`: the time from a saved script to the
// first frame that runs its new code, over 50 saves of one script of the
// demo. The baseline is what a reload saves the developer: a cold start of
// the same demo (`ardel run --frames 1`, process start to exit).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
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

// A child process whose output is read as it comes.
class Process {
public:
    explicit Process(const std::string& shell) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl("/bin/sh", "sh", "-c", shell.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        m_fd = fds[0];
    }
    ~Process() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0) ::close(m_fd);
    }
    bool WaitFor(const std::string& text, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            if (auto at = m_output.find(text, m_seen); at != std::string::npos) {
                m_seen = at + text.size();
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || m_fd < 0) return false;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buf[8192];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0) return false;
            m_output.append(buf, static_cast<std::size_t>(n));
        }
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_output;
    std::size_t m_seen = 0;
};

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
