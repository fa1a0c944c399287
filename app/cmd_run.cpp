// ardel run CONTENT: loads the content's first scene and runs frames.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "app/command.h"
#include "app/content.h"
#include "content/encrypt_key.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace ardel::app {
namespace {

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop.store(true); }

struct RunOptions {
    std::string content;
    long frames = -1;
    std::string dataDir;
    double fixedFrameTime = 0;
};

int Run(const RunOptions& opt) {
    auto info = OpenContent(opt.content, opt.dataDir);
    bool bounded = opt.frames >= 0;
    double frameTime = opt.fixedFrameTime > 0 ? opt.fixedFrameTime : 1.0 / 60.0;
    std::unique_ptr<engine::Clock> clock;
    if (bounded || opt.fixedFrameTime > 0) {
        clock = std::make_unique<engine::FixedClock>(frameTime);
    } else {
        clock = std::make_unique<engine::RealClock>();
    }
    InstallBuiltInKeyProvider();
    engine::Engine engine(std::move(clock));
    try {
        engine.LoadSceneNow(info.root / "Scenes" / (info.firstScene + ".json"));
    } catch (const engine::SceneError& e) {
        throw UsageError(e.what());
    }
    engine::Log::Info("ardel: running '" + info.name + "', scene '" + engine.activeSceneName() + "'");

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    auto start = std::chrono::steady_clock::now();
    auto next = start;
    long ran = 0;
    while (!g_stop.load() && !engine.quitRequested() && (!bounded || ran < opt.frames)) {
        engine.Tick();
        ++ran;
        if (!bounded) {
            // Real time: pace the loop at the frame rate instead of spinning.
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(frameTime));
            auto now = std::chrono::steady_clock::now();
            if (next > now) {
                std::this_thread::sleep_until(next);
            } else {
                next = now;
            }
        }
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    engine::Log::Info("ardel: ran " + std::to_string(ran) + " frames, game time " +
                      std::to_string(engine.time().time) + " s, wall time " + std::to_string(wall) + " s");
    return engine.quitRequested() ? engine.exitCode() : 0;
}

const Command kRun(10, [](CLI::App& cli) {
    auto opt = std::make_shared<RunOptions>();
    auto* sub = cli.add_subcommand("run", "Run a content folder: load its first scene and tick frames");
    sub->add_option("content", opt->content, "Content folder (holds app.json, Scenes/, Resources/)")->required();
    sub->add_option("--frames", opt->frames, "Run exactly N frames at a fixed frame time, as fast as possible, then exit")
        ->check(CLI::NonNegativeNumber);
    sub->add_option("--data", opt->dataDir, "Persistent data folder (default: ~/.local/share/ardel/<app name>)");
    sub->add_option("--fixed-frame-time", opt->fixedFrameTime, "Seconds per frame for --frames (default 1/60)")
        ->check(CLI::PositiveNumber);
    sub->footer(
        "Without --frames, runs in real time until interrupted (Ctrl-C) or until a script calls "
        "CS.Application.Quit(code). Log lines go to stderr.");
    return [opt] { return Run(*opt); };
});

}  // namespace
}  // namespace ardel::app
