// ardel run CONTENT: loads the content's first scene and runs frames.
#include <cstdio>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <vector>
#include <utility>

#include "app/command.h"
#include "app/content.h"
#include "app/decode_limit_options.h"
#include "app/frame_loop.h"
#include "app/native_options.h"
#include "app/run_window.h"
#include "content/encrypt_key.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/audio/wav_output.h"
#include "engine/base/log.h"
#include "engine/render/frame_renderer.h"
#include "engine/scene/tree_dump.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/scene/engine.h"
#include "engine/scene/messages.h"
#include "engine/text/font.h"

namespace ardel::app {
namespace {

struct RunOptions {
    std::string content;
    std::string frames;
    std::string dataDir;
    std::string fixedFrameTime;
    std::string timeout;
    std::string inputScript;
    std::string screen;
    bool strict = false;
    bool quiet = false;
    std::vector<std::string> dumpTree;
    std::string defaultFont;
    std::vector<std::string> snapshots;
    bool window = false;
    std::vector<std::string> windowCaptures;
    std::string renderer;
    std::string renderThreads;
    std::string audioOut;
    bool audioDevice = false;
    DecodeLimitOptions limits;
    std::string javaClassPath;
    std::vector<std::string> messages;
};

// "WxH" with each side 1..16384.
std::pair<int, int> ParseScreen(const std::string& text) {
    const auto bad = [&] {
        return UsageError("--screen must be WIDTHxHEIGHT in pixels, such as 1280x720, not '" + text + "'");
    };
    const auto x = text.find('x');
    if (x == std::string::npos) throw bad();
    const auto side = [&](const std::string& part) {
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) throw bad();
        return std::stoi(part);
    };
    const int w = side(text.substr(0, x)), h = side(text.substr(x + 1));
    if (w < 1 || h < 1 || w > 16384 || h > 16384) {
        throw UsageError("--screen " + text + " is outside 1x1..16384x16384");
    }
    return {w, h};
}

// --snapshot (or --window-capture) FRAME:FILE.png, by frame (one frame may
// have several files).
std::multimap<long, std::string> ParseSnapshots(const std::vector<std::string>& texts,
                                                const std::string& option = "--snapshot") {
    std::multimap<long, std::string> out;
    for (const auto& text : texts) {
        const auto colon = text.find(':');
        if (colon == std::string::npos || colon + 1 == text.size()) {
            throw UsageError(option + " takes FRAME:FILE.png, not '" + text + "'");
        }
        const long frame = ParseCount(option + " frame", text.substr(0, colon));
        if (frame < 1) throw UsageError(option + " frame must be 1 or more (frames count from 1)");
        out.emplace(frame, text.substr(colon + 1));
    }
    return out;
}

int Run(const RunOptions& opt) {
    LoopOptions loop;
    if (opt.quiet) engine::Log::SetInfoEnabled(false);
    if (!opt.frames.empty()) loop.frames = ParseCount("--frames", opt.frames);
    double fixed = opt.fixedFrameTime.empty() ? 0 : ParseSeconds("--fixed-frame-time", opt.fixedFrameTime);
    if (!opt.timeout.empty()) loop.timeout = ParseSeconds("--timeout", opt.timeout);
    const auto snapshots = ParseSnapshots(opt.snapshots);
    const auto messages = ParseSceneMessages(opt.messages);
    auto windowCaptures = ParseSnapshots(opt.windowCaptures, "--window-capture");
    if (!windowCaptures.empty() && !opt.window) throw UsageError("--window-capture needs --window");
    if (opt.window) RunWindow::Require();
    if (!opt.renderer.empty() && !opt.window) throw UsageError("--renderer chooses how the window draws; it needs --window");
    const auto renderer = opt.renderer == "software" ? RunWindow::Renderer::Software
                          : opt.renderer == "gl"     ? RunWindow::Renderer::Gl
                                                     : RunWindow::Renderer::Any;
    ApplyDecodeLimits(opt.limits);
    std::pair<int, int> screen{1280, 720};
    if (!opt.screen.empty()) screen = ParseScreen(opt.screen);
    std::unique_ptr<engine::InputScript> script;
    if (!opt.inputScript.empty()) {
        try {
            script = std::make_unique<engine::InputScript>(engine::InputScript::Load(opt.inputScript));
        } catch (const engine::InputScriptError& e) {
            throw UsageError(std::string("--input ") + e.what());
        }
    }
    if (!opt.defaultFont.empty()) {
        engine::text::Font::SetDefaultFontPath(opt.defaultFont);
        try {
            engine::text::Font::Default();
        } catch (const engine::text::FontError& e) {
            throw UsageError(e.what());
        }
    }
    auto info = OpenContent(opt.content, opt.dataDir);
    ApplyJavaClassPath(opt.javaClassPath, info.root);
    const bool bounded = loop.frames >= 0;
    loop.frameTime = fixed > 0 ? fixed : 1.0 / 60.0;
    std::unique_ptr<engine::Clock> clock;
    if (bounded || fixed > 0) {
        clock = std::make_unique<engine::FixedClock>(loop.frameTime);
    } else {
        clock = std::make_unique<engine::RealClock>();
    }
    std::optional<ErrorWatch> watch;
    if (opt.strict) loop.strict = &watch.emplace();
    InstallBuiltInKeyProvider();
    engine::Engine engine(std::move(clock));
    engine.SetScreenSize(screen.first, screen.second);
    if (script) engine::Input::Of(engine).SetScript(std::move(script));
    // Outputs before the scene, so the mix covers the whole run.
    auto& audio = engine::AudioSystem::Of(engine);
    if (!opt.audioOut.empty()) {
        try {
            audio.AddOutput(std::make_unique<engine::WavFileOutput>(opt.audioOut));
        } catch (const engine::AudioOutputError& e) {
            throw UsageError(std::string("--audio-out: ") + e.what());
        }
    }
    // Opened before the scene starts, so that a missing display stops the run first.
    std::unique_ptr<RunWindow> window;
    if (!opt.renderThreads.empty()) {
        const long threads = ParseCount("--render-threads", opt.renderThreads);
        if (threads > 256) throw UsageError("--render-threads must be at most 256");
        engine::render::FrameRenderer::Of(engine).options().threads = static_cast<int>(threads);
    }
    if (opt.window) window = std::make_unique<RunWindow>(engine, info.name, std::move(windowCaptures), renderer);
    // After the window: a missing display is the first thing said.
    if (opt.audioDevice || opt.window) {
        try {
            audio.AddOutput(engine::OpenSdlAudioDevice());
        } catch (const engine::AudioOutputError& e) {
            // A window on a machine without sound still runs; asking for the device is another matter.
            if (opt.audioDevice) throw UsageError(std::string("--audio-device: ") + e.what());
            engine::Log::Warning(std::string("ardel: ") + e.what() + "; the window runs without sound");
        }
    }
    try {
        engine.LoadSceneNow(info.root / "Scenes" / (info.firstScene + ".json"));
    } catch (const engine::SceneError& e) {
        throw UsageError(e.what());
    }
    std::set<long> dumps;
    for (const auto& text : opt.dumpTree) dumps.insert(ParseCount("--dump-tree", text));
    std::size_t snapshotsWritten = 0;
    bool snapshotFailed = false;
    if (!dumps.empty() || !snapshots.empty()) {
        loop.afterFrame = [&](long frame) {
            if (dumps.count(frame)) {
                std::printf("-- scene tree after frame %ld\n%s", frame, engine::DumpTree(engine).c_str());
                std::fflush(stdout);
            }
            auto [first, last] = snapshots.equal_range(frame);
            if (first == last) return;
            const auto& image = engine::render::FrameRenderer::Of(engine).Render();
            for (auto it = first; it != last; ++it) {
                std::string why;
                if (image.WritePNG(it->second, &why)) {
                    ++snapshotsWritten;
                    engine::Log::Info("ardel: snapshot of frame " + std::to_string(frame) + " written to " + it->second);
                } else {
                    snapshotFailed = true;
                    std::fprintf(stderr, "ardel: snapshot of frame %ld: %s\n", frame, why.c_str());
                }
            }
        };
    }
    // A message of frame F is posted before F's tick, so it is delivered at
    // the end of frame F, as one from Java during that frame would be.
    const auto postFor = [&engine, &messages](long frame) {
        auto [first, last] = messages.equal_range(frame);
        for (auto it = first; it != last; ++it) {
            engine::PostMessage(engine, it->second.object, it->second.method, it->second.text);
        }
    };
    if (!messages.empty()) {
        postFor(1);
        loop.afterFrame = [postFor, inner = std::move(loop.afterFrame)](long frame) {
            if (inner) inner(frame);
            postFor(frame + 1);
        };
    }
    if (window) {
        loop.afterFrame = [&window, inner = std::move(loop.afterFrame)](long frame) {
            if (inner) inner(frame);
            window->AfterFrame(frame);
        };
    }
    engine::Log::Info("ardel: running '" + info.name + "', scene '" + engine.activeSceneName() + "'");
    auto result = RunFrames(engine, loop);
    engine::Log::Info("ardel: ran " + std::to_string(result.frames) + " frames, game time " +
                      std::to_string(engine.time().time) + " s, wall time " + std::to_string(result.wallSeconds) +
                      " s");
    if (!snapshotFailed && snapshotsWritten < snapshots.size()) {
        for (const auto& [frame, file] : snapshots) {
            if (frame > result.frames) {
                std::fprintf(stderr, "ardel: the run ended after frame %ld; no snapshot of frame %ld (%s)\n",
                             result.frames, frame, file.c_str());
            }
        }
        snapshotFailed = true;
    }
    if (!messages.empty() && messages.rbegin()->first > result.frames) {
        for (const auto& [frame, m] : messages) {
            if (frame > result.frames) {
                std::fprintf(stderr, "ardel: the run ended after frame %ld; message %s.%s of frame %ld not delivered\n",
                             result.frames, m.object.c_str(), m.method.c_str(), frame);
            }
        }
    }
    if (window && !window->Finish(result.frames)) snapshotFailed = true;
    if (!audio.CloseOutputs()) snapshotFailed = true;
    if (!opt.audioOut.empty()) {
        engine::Log::Info("ardel: the mix of the run (" + std::to_string(audio.framesRendered()) +
                          " frames at 48 kHz) written to " + opt.audioOut);
    }
    if (snapshotFailed && result.exitCode == 0) return 1;
    return result.exitCode;
}

const Command kRun(10, [](CLI::App& cli) {
    auto opt = std::make_shared<RunOptions>();
    auto* sub = cli.add_subcommand("run", "Run a content folder: load its first scene and tick frames");
    sub->add_option("CONTENT", opt->content, "Content folder (holds app.json, Scenes/, Resources/)")->required();
    sub->add_option("--frames", opt->frames, "Run exactly N frames at a fixed frame time, as fast as possible, then exit")
        ->type_name("N");
    sub->add_option("--data", opt->dataDir, "Persistent data folder (default: ~/.local/share/ardel/<app name>)")
        ->type_name("DIR");
    sub->add_option("--fixed-frame-time", opt->fixedFrameTime, "Seconds per frame (default 1/60)")->type_name("SEC");
    sub->add_option("--timeout", opt->timeout,
                    "Give up after SEC seconds of wall time unless a script has ended the run; exits 124")
        ->type_name("SEC");
    sub->add_option("--dump-tree", opt->dumpTree,
                    "After frame N, print the scene tree to stdout: each object's world rect (UI) or "
                    "position, active state and components (repeatable)")
        ->type_name("N");
    sub->add_option("--input", opt->inputScript,
                    "Play a timed input script: a JSON list of pointer, key, wheel, touch and acceleration "
                    "events at frame numbers or times")
        ->type_name("FILE.json");
    sub->add_option("--screen", opt->screen, "Screen size in pixels that canvases cover (default 1280x720)")
        ->type_name("WxH");
    sub->add_option("--default-font", opt->defaultFont, "Font file for text that names no font (default: DejaVu Sans)")
        ->type_name("FILE");
    sub->add_option("--snapshot", opt->snapshots,
                    "After frame FRAME, draw the screen and write it to FILE as PNG (repeatable); a run that "
                    "ends before FRAME exits 1")
        ->type_name("FRAME:FILE.png");
    sub->add_flag("--window", opt->window,
                  "Show the frames in a desktop window (SDL2): mouse and keys are the input, F9 shakes the "
                  "device, closing the window ends the run");
    sub->add_option("--window-capture", opt->windowCaptures,
                    "With --window: after frame FRAME, write the window's pixels as presented to FILE as PNG "
                    "(repeatable)")
        ->type_name("FRAME:FILE.png");
    sub->add_option("--renderer", opt->renderer,
                    "With --window: draw the window with OpenGL (gl) or with the software renderer (software); "
                    "by default OpenGL when a context can be made, else software (one line says why). "
                    "Snapshots are always drawn by the software renderer")
        ->check(CLI::IsMember({"gl", "software"}).description(""))
        ->type_name("gl|software");
    sub->add_option("--render-threads", opt->renderThreads,
                    "Threads the software renderer draws each frame on, in bands (default: one per core; "
                    "any count draws the same pixels)")
        ->type_name("N");
    sub->add_option("--audio-out", opt->audioOut,
                    "Write the run's sound mix to FILE as a WAV file (48 kHz stereo, 32-bit float), "
                    "sample for sample with the frame clock")
        ->type_name("FILE.wav");
    sub->add_flag("--audio-device", opt->audioDevice,
                  "Play the sound on the sound device (SDL2; --window does too, when there is one)");
    sub->add_flag("--strict", opt->strict, "The first script error ends the run with exit code 1");
    sub->add_flag("--quiet", opt->quiet, "Information lines are not written (warnings and errors still are)");
    AddDecodeLimitOptions(*sub, opt->limits);
    AddJavaClassPathOption(*sub, opt->javaClassPath);
    sub->add_option("--message", opt->messages,
                    "Deliver the text TEXT to method METHOD of the components of the active object OBJECT "
                    "(a name or a path) at the end of frame FRAME, as the native side does (repeatable)")
        ->type_name("OBJECT:METHOD:TEXT@FRAME");
    sub->footer(
        "Without --frames, runs in real time until interrupted (Ctrl-C, exit 0), until a script calls "
        "CS.Application.Quit(code) (exit code) or os.exit(code), or until --timeout passes (exit 124). "
        "A failing script is reported once, with its traceback, and the run goes on unless --strict is "
        "given. Log lines go to stderr. Input script positions are screen pixels with the origin at the "
        "bottom-left corner (y up); a point (x, y) read off a picture with the origin at the top-left is "
        "(x, HEIGHT - y).");
    return [opt] { return Run(*opt); };
});

}  // namespace
}  // namespace ardel::app
