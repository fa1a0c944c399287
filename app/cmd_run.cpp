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
#include "app/content_build.h"
#include "app/content_watch.h"
#include "app/decode_limit_options.h"
#include "app/desktop.h"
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
#include "engine/input/input_recorder.h"
#include "engine/input/input_script.h"
#include "engine/scene/engine.h"
#include "engine/scene/messages.h"
#include "engine/text/font.h"

namespace ardel::app {
namespace {

// The options as typed values: each is parsed where the command line is read.
struct RunOptions {
    std::string content;
    long frames = -1;             // >= 0: a bounded run at a fixed frame time
    std::string dataDir;
    double fixedFrameTime = 0;    // > 0: given
    double timeout = 0;           // > 0: given
    std::string inputScript;
    std::string recordInput;
    std::pair<int, int> screen{1280, 720};
    bool strict = false;
    bool quiet = false;
    std::set<long> dumpTree;
    std::string defaultFont;
    std::multimap<long, std::string> snapshots;
    bool window = false;
    std::multimap<long, std::string> windowCaptures;
    RunWindow::Renderer renderer = RunWindow::Renderer::Any;
    bool rendererGiven = false;
    int renderThreads = 0;        // > 0: given
    std::string audioOut;
    bool audioDevice = false;
    DecodeLimitOptions limits;
    std::string javaClassPath;
    std::multimap<long, SceneMessage> messages;
    bool noBuild = false;
    bool watch = false;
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
std::multimap<long, std::string> ParseSnapshots(const std::vector<std::string>& texts, const std::string& option) {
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

std::unique_ptr<engine::InputScript> LoadInputScript(const std::string& file) {
    if (file.empty()) return nullptr;
    try {
        return std::make_unique<engine::InputScript>(engine::InputScript::Load(file));
    } catch (const engine::InputScriptError& e) {
        throw UsageError(std::string("--input ") + e.what());
    }
}

void SetDefaultFont(const std::string& file) {
    if (file.empty()) return;
    engine::text::Font::SetDefaultFontPath(file);
    try {
        engine::text::Font::Default();
    } catch (const engine::text::FontError& e) {
        throw UsageError(e.what());
    }
}

// The sound device: from the desktop plugin when the build has SDL2 (a
// plugin that cannot load counts as no device), else the error that says the
// build has none.
std::unique_ptr<engine::AudioOutput> OpenAudioDevice() {
#ifdef ARDEL_WITH_WINDOW
    try {
        return Desktop().openAudioDevice();
    } catch (const DesktopLoadError& e) {
        throw engine::AudioOutputError(e.what());
    }
#else
    return engine::OpenSdlAudioDevice();
#endif
}

// The sound outputs asked for; the device one after the window, so that a
// missing display is the first thing said.
void AddFileAudioOutput(engine::AudioSystem& audio, const std::string& file) {
    if (file.empty()) return;
    try {
        audio.AddOutput(std::make_unique<engine::WavFileOutput>(file));
    } catch (const engine::AudioOutputError& e) {
        throw UsageError(std::string("--audio-out: ") + e.what());
    }
}

void AddDeviceAudioOutput(engine::AudioSystem& audio, const RunOptions& opt) {
    if (!opt.audioDevice && !opt.window) return;
    try {
        audio.AddOutput(OpenAudioDevice());
    } catch (const engine::AudioOutputError& e) {
        // A window on a machine without sound still runs; asking for the device is another matter.
        if (opt.audioDevice) throw UsageError(std::string("--audio-device: ") + e.what());
        engine::Log::Warning(std::string("ardel: ") + e.what() + "; the window runs without sound");
    }
}

// What runs after each frame: tree dumps, snapshots, messages for the next
// frame, the window. Remembers whether an output it was asked for failed.
class FrameOutputs {
public:
    FrameOutputs(engine::Engine& engine, const RunOptions& opt, RunWindow* window)
        : m_engine(engine), m_opt(opt), m_window(window) {}

    // A message of frame F is posted before F's tick, so it is delivered at
    // the end of frame F, as one from Java during that frame would be.
    void BeforeFirstFrame() { PostMessagesFor(1); }

    void AfterFrame(long frame) {
        if (m_opt.dumpTree.count(frame)) {
            std::printf("-- scene tree after frame %ld\n%s", frame, engine::DumpTree(m_engine).c_str());
            std::fflush(stdout);
        }
        WriteSnapshots(frame);
        PostMessagesFor(frame + 1);
        if (m_window) m_window->AfterFrame(frame);
    }

    // After a run of `frames` frames: names what was asked for and never
    // reached; false when any output failed or was missed.
    bool Finish(long frames) {
        if (!m_failed && m_snapshotsWritten < m_opt.snapshots.size()) {
            for (const auto& [frame, file] : m_opt.snapshots) {
                if (frame > frames) {
                    std::fprintf(stderr, "ardel: the run ended after frame %ld; no snapshot of frame %ld (%s)\n",
                                 frames, frame, file.c_str());
                }
            }
            m_failed = true;
        }
        if (!m_opt.messages.empty() && m_opt.messages.rbegin()->first > frames) {
            for (const auto& [frame, m] : m_opt.messages) {
                if (frame > frames) {
                    std::fprintf(stderr,
                                 "ardel: the run ended after frame %ld; message %s.%s of frame %ld not delivered\n",
                                 frames, m.object.c_str(), m.method.c_str(), frame);
                }
            }
        }
        if (m_window && !m_window->Finish(frames)) m_failed = true;
        return !m_failed;
    }

private:
    void WriteSnapshots(long frame) {
        auto [first, last] = m_opt.snapshots.equal_range(frame);
        if (first == last) return;
        const auto& image = engine::render::FrameRenderer::Of(m_engine).Render();
        for (auto it = first; it != last; ++it) {
            std::string why;
            if (image.WritePNG(it->second, &why)) {
                ++m_snapshotsWritten;
                engine::Log::Info("ardel: snapshot of frame " + std::to_string(frame) + " written to " + it->second);
            } else {
                m_failed = true;
                std::fprintf(stderr, "ardel: snapshot of frame %ld: %s\n", frame, why.c_str());
            }
        }
    }

    void PostMessagesFor(long frame) {
        auto [first, last] = m_opt.messages.equal_range(frame);
        for (auto it = first; it != last; ++it) {
            engine::PostMessage(m_engine, it->second.object, it->second.method, it->second.text);
        }
    }

    engine::Engine& m_engine;
    const RunOptions& m_opt;
    RunWindow* m_window;
    std::size_t m_snapshotsWritten = 0;
    bool m_failed = false;
};

// Builds the parts of the content whose sources are newer than their
// outputs, so that an edited script never runs as its old build.
void BuildWhatIsStale(const std::filesystem::path& content) {
    if (!HasBuildSources(content)) return;
    const auto stale = StaleParts(content);
    if (!stale.any()) return;
    // What the developer put beside the built outputs stays: only ardel build removes.
    const auto r = BuildContent(content, "vesk", stale, false);
    std::string said;
    const auto part = [&](const char* name, const BuildCounts& c) {
        said += std::string(said.empty() ? "" : "; ") + name + " " + std::to_string(c.written) + " written";
    };
    if (r.built.scripts) part("scripts", r.scripts);
    if (r.built.movies) part("movies", r.movies);
    if (r.built.bundles) said += std::string(said.empty() ? "" : "; ") + "bundles " + (r.bundlesWritten ? "written" : "unchanged");
    // A source saved again with the same text changes no output: nothing to say.
    if (r.scripts.written + r.movies.written == 0 && !r.bundlesWritten) return;
    engine::Log::Info("ardel: built what was older than its sources (" + said + "); --no-build runs what is there");
}

int Run(const RunOptions& opt) {
    // Setup: everything the command line names is checked before the engine starts.
    if (opt.quiet) engine::Log::SetInfoEnabled(false);
    if (!opt.windowCaptures.empty() && !opt.window) throw UsageError("--window-capture needs --window");
    if (opt.window) RunWindow::Require();
    if (opt.watch && opt.frames >= 0) throw UsageError("--watch runs in real time: it excludes --frames");
    if (opt.rendererGiven && !opt.window) throw UsageError("--renderer chooses how the window draws; it needs --window");
    ApplyDecodeLimits(opt.limits);
    auto script = LoadInputScript(opt.inputScript);
    SetDefaultFont(opt.defaultFont);
    auto info = OpenContent(opt.content, opt.dataDir);
    if (!opt.noBuild) BuildWhatIsStale(info.root);
    ApplyJavaClassPath(opt.javaClassPath, info.root);

    LoopOptions loop;
    loop.frames = opt.frames;
    loop.timeout = opt.timeout;
    loop.frameTime = opt.fixedFrameTime > 0 ? opt.fixedFrameTime : 1.0 / 60.0;
    std::unique_ptr<engine::Clock> clock;
    if (opt.frames >= 0 || opt.fixedFrameTime > 0) {
        clock = std::make_unique<engine::FixedClock>(loop.frameTime);
    } else {
        clock = std::make_unique<engine::RealClock>();
    }
    // A recording's own time steps replay with it.
    if (script) clock = script->ClockWithSteps(std::move(clock));
    std::optional<ErrorWatch> errors;
    if (opt.strict) loop.strict = &errors.emplace();
    InstallBuiltInKeyProvider();
    engine::Engine engine(std::move(clock));
    engine.SetScreenSize(opt.screen.first, opt.screen.second);
    if (script) engine::Input::Of(engine).SetScript(std::move(script));
    std::optional<engine::InputRecorder> recorder;
    if (!opt.recordInput.empty()) recorder.emplace(engine);
    // Outputs before the scene, so the mix covers the whole run.
    auto& audio = engine::AudioSystem::Of(engine);
    AddFileAudioOutput(audio, opt.audioOut);
    // Opened before the scene starts, so that a missing display stops the run first.
    std::unique_ptr<RunWindow> window;
    if (opt.renderThreads > 0) engine::render::FrameRenderer::Of(engine).options().threads = opt.renderThreads;
    if (opt.window) window = std::make_unique<RunWindow>(engine, info.name, opt.windowCaptures, opt.renderer);
    AddDeviceAudioOutput(audio, opt);
    try {
        engine.LoadSceneNow(info.root / "Scenes" / (info.firstScene + ".json"));
    } catch (const engine::SceneError& e) {
        throw UsageError(e.what());
    }
    FrameOutputs outputs(engine, opt, window.get());
    outputs.BeforeFirstFrame();
    std::optional<ContentWatch> watcher;
    if (opt.watch) watcher.emplace(engine, info.root);
    loop.afterFrame = [&outputs, &watcher](long frame) {
        outputs.AfterFrame(frame);
        if (watcher) watcher->AfterFrame();
    };

    // The loop.
    engine::Log::Info("ardel: running '" + info.name + "', scene '" + engine.activeSceneName() + "'");
    auto result = RunFrames(engine, loop);
    engine::Log::Info("ardel: ran " + std::to_string(result.frames) + " frames, game time " +
                      std::to_string(engine.time().time) + " s, wall time " + std::to_string(result.wallSeconds) +
                      " s");

    // Teardown: a run whose frames went well still fails when an output it
    // was asked for (snapshot, capture, sound file, recording) was not written.
    bool outputsWritten = outputs.Finish(result.frames);
    if (recorder) {
        try {
            recorder->Write(opt.recordInput);
            engine::Log::Info("ardel: input of " + std::to_string(recorder->frameCount()) + " frames (" +
                              std::to_string(recorder->eventCount()) + " events) recorded to " + opt.recordInput);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ardel: --record-input: %s\n", e.what());
            outputsWritten = false;
        }
    }
    if (!audio.CloseOutputs()) outputsWritten = false;
    if (!opt.audioOut.empty()) {
        engine::Log::Info("ardel: the mix of the run (" + std::to_string(audio.framesRendered()) +
                          " frames at 48 kHz) written to " + opt.audioOut);
    }
    if (!outputsWritten && result.exitCode == 0) return 1;
    return result.exitCode;
}

}  // namespace

std::function<int()> AddRunCommand(CLI::App& cli) {
    auto opt = std::make_shared<RunOptions>();
    auto* sub = cli.add_subcommand("run", "Run a content folder: load its first scene and tick frames");
    sub->add_option("CONTENT", opt->content, "Content folder (holds app.json, Scenes/, Resources/)")->required();
    AddParsedOption<std::string>(
        *sub, "--frames", opt->frames, [](const std::string& t) { return ParseCount("--frames", t); },
        "Run exactly N frames at a fixed frame time, as fast as possible, then exit")
        ->type_name("N");
    sub->add_option("--data", opt->dataDir, "Persistent data folder (default: ~/.local/share/ardel/<app name>)")
        ->type_name("DIR");
    AddParsedOption<std::string>(
        *sub, "--fixed-frame-time", opt->fixedFrameTime,
        [](const std::string& t) { return ParseSeconds("--fixed-frame-time", t); }, "Seconds per frame (default 1/60)")
        ->type_name("SEC");
    AddParsedOption<std::string>(
        *sub, "--timeout", opt->timeout, [](const std::string& t) { return ParseSeconds("--timeout", t); },
        "Give up after SEC seconds of wall time unless a script has ended the run; exits 124")
        ->type_name("SEC");
    AddParsedOption<std::vector<std::string>>(
        *sub, "--dump-tree", opt->dumpTree,
        [](const std::vector<std::string>& texts) {
            std::set<long> frames;
            for (const auto& t : texts) frames.insert(ParseCount("--dump-tree", t));
            return frames;
        },
        "After frame N, print the scene tree to stdout: each object's world rect (UI) or "
        "position, active state and components (repeatable)")
        ->type_name("N");
    sub->add_option("--input", opt->inputScript,
                    "Play a timed input script: a JSON list of pointer, key, wheel, touch and acceleration "
                    "events at frame numbers or times")
        ->type_name("FILE.json");
    sub->add_option("--record-input", opt->recordInput,
                    "Write what came in (window mouse, wheel, keys, text; --input events) with frame numbers "
                    "and each frame's time step to FILE as an input script that --input replays")
        ->type_name("FILE.json");
    AddParsedOption<std::string>(*sub, "--screen", opt->screen, ParseScreen,
                                 "Screen size in pixels that canvases cover (default 1280x720)")
        ->type_name("WxH");
    sub->add_option("--default-font", opt->defaultFont, "Font file for text that names no font (default: DejaVu Sans)")
        ->type_name("FILE");
    AddParsedOption<std::vector<std::string>>(
        *sub, "--snapshot", opt->snapshots,
        [](const std::vector<std::string>& texts) { return ParseSnapshots(texts, "--snapshot"); },
        "After frame FRAME, draw the screen and write it to FILE as PNG (repeatable); a run that "
        "ends before FRAME exits 1")
        ->type_name("FRAME:FILE.png");
    sub->add_flag("--window", opt->window,
                  "Show the frames in a desktop window (SDL2): mouse and keys are the input, F9 shakes the "
                  "device, closing the window ends the run");
    AddParsedOption<std::vector<std::string>>(
        *sub, "--window-capture", opt->windowCaptures,
        [](const std::vector<std::string>& texts) { return ParseSnapshots(texts, "--window-capture"); },
        "With --window: after frame FRAME, write the window's pixels as presented to FILE as PNG "
        "(repeatable)")
        ->type_name("FRAME:FILE.png");
    AddParsedOption<std::string>(
        *sub, "--renderer", opt->renderer,
        [opt](const std::string& t) {
            opt->rendererGiven = true;
            return t == "software" ? RunWindow::Renderer::Software : RunWindow::Renderer::Gl;
        },
        "With --window: draw the window with OpenGL (gl) or with the software renderer (software); "
        "by default OpenGL when a context can be made, else software (one line says why). "
        "Snapshots are always drawn by the software renderer")
        ->check(CLI::IsMember({"gl", "software"}).description(""))
        ->type_name("gl|software");
    AddParsedOption<std::string>(
        *sub, "--render-threads", opt->renderThreads,
        [](const std::string& t) {
            const long threads = ParseCount("--render-threads", t);
            if (threads > 256) throw UsageError("--render-threads must be at most 256");
            return static_cast<int>(threads);
        },
        "Threads the software renderer draws each frame on, in bands (default: one per core; "
        "any count draws the same pixels)")
        ->type_name("N");
    sub->add_option("--audio-out", opt->audioOut,
                    "Write the run's sound mix to FILE as a WAV file (48 kHz stereo, 32-bit float), "
                    "sample for sample with the frame clock")
        ->type_name("FILE.wav");
    sub->add_flag("--audio-device", opt->audioDevice,
                  "Play the sound on the sound device (SDL2; --window does too, when there is one)");
    sub->add_flag("--no-build", opt->noBuild,
                  "Run what is built as it is; without it, scripts, movies and bundles whose sources are newer "
                  "than their outputs are built first (as ardel build does)");
    sub->add_flag("--watch", opt->watch,
                  "Real time: when a file of the content changes, build what changed and reload (the scripts "
                  "start afresh and the current scene loads again); a change that does not build is reported "
                  "once and the game runs on");
    sub->add_flag("--strict", opt->strict, "The first script error ends the run with exit code 1");
    sub->add_flag("--quiet", opt->quiet, "Information lines are not written (warnings and errors still are)");
    AddDecodeLimitOptions(*sub, opt->limits);
    AddJavaClassPathOption(*sub, opt->javaClassPath);
    AddParsedOption<std::vector<std::string>>(
        *sub, "--message", opt->messages, ParseSceneMessages,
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
}

}  // namespace ardel::app
