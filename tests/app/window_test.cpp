// ardel run --window: the window under a virtual X server shows exactly the
// snapshot's pixels; without a display the run fails with one line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "app/ardel_process.h"
#include "app/sign_in_form.h"
#include "engine/assets/image_codec.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ardel_test::RunArdel;
using ardel::engine::codec::Image;

// Xvfb on a display number it picks itself (-displayfd), stopped with the object.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            // No key auto-repeat: a typing test on a loaded machine must not see a key held down.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-ardelay",
                   "100000", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // Xvfb writes the number and a line feed once it accepts clients.
        while (number.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<std::size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') != std::string::npos) m_display = ":" + number.substr(0, number.find('\n'));
    }
    ~VirtualDisplay() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // ":N", or empty when Xvfb did not start.
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

std::optional<Image> ReadPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ardel::engine::codec::DecodeImage(ss.str(), 1 << 14);
}

std::array<std::uint8_t, 4> Pixel(const Image& img, int x, int row) {
    const auto* p = img.rgba.data() + (static_cast<std::size_t>(row) * img.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

class WindowRunTest : public ::testing::Test {
public:
    WindowRunTest() {
        // 200x120: an opaque red block at the bottom-left, a blue one at the
        // top-right with half-transparent green over part of it.
        fs::create_directories(dir / "game/Scenes");
        std::ofstream(dir / "game/app.json") << R"({"name": "window test", "firstScene": "Main"})";
        std::ofstream(dir / "game/Scenes/Main.json") << R"({"objects": [
  {"name": "Ui", "components": [{"type": "RectNode"}, {"type": "Canvas"}], "children": [
    {"name": "Red", "components": [
      {"type": "RectNode", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [40, 30]}},
      {"type": "Image", "fields": {"color": "#ff0000"}}]},
    {"name": "Blue", "components": [
      {"type": "RectNode", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [60, 50]}},
      {"type": "Image", "fields": {"color": "#0000ff"}}]},
    {"name": "Green", "components": [
      {"type": "RectNode", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [40, 40]}},
      {"type": "Image", "fields": {"color": "#00ff0080"}}]}]}
]})";
    }
    std::string Run(const std::string& args) {
        return "run " + (dir / "game").string() + " --data " + (dir / "data").string() + " --screen 200x120 " + args;
    }
    std::string Path(const std::string& name) { return (dir / name).string(); }
    // The window's display for the programs this test starts.
    // Under AddressSanitizer the programs started here run without the leak
    // check at exit: it has to stop every thread, and the threads Mesa's GL
    // driver leaves running make its tracer fault now and then. The window
    // code's own leaks are still checked in-process by tests/engine/window.
    static void UseDisplay(const std::string& display) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::string options = asan ? asan : "";
        if (options.find("detect_leaks=0") == std::string::npos) {
            ::setenv("ASAN_OPTIONS", (options + (options.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
        }
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        if (display.empty()) {
            ::unsetenv("DISPLAY");
        } else {
            ::setenv("DISPLAY", display.c_str(), 1);
        }
    }

    ardel::testsupport::TempDir tmp{"window"};
    fs::path dir = tmp.path();
};

TEST_F(WindowRunTest, TheWindowShowsTheSnapshotsPixels) {
#ifndef ARDEL_WITH_WINDOW
    GTEST_SKIP() << "built without SDL2 (ARDEL_WITH_SDL2 off): no window";
#endif
    VirtualDisplay x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (Debian: xvfb; scripts/install-deps installs it)";
    UseDisplay(x.display());
    // The software renderer's window shows the snapshot's very bytes (the GL
    // window's parity with them is gl_window_test's).
    auto r = RunArdel(Run("--frames 3 --window --renderer software --snapshot 3:" + Path("snap.png") + " --window-capture 3:" +
                          Path("win.png") + " --window-capture 3:" + Path("again.png")));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("window capture of frame 3 written to " + Path("again.png")));
    auto snap = ReadPng(dir / "snap.png");
    auto win = ReadPng(dir / "win.png");
    ASSERT_TRUE(snap && win);
    ASSERT_EQ(win->width, 200);
    ASSERT_EQ(win->height, 120);
    // The scene really is in the window: upright, with the blend of the two layers.
    EXPECT_EQ(Pixel(*win, 10, 110), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    const auto blend = Pixel(*win, 190, 5);
    EXPECT_GT(blend[1], 100);
    EXPECT_GT(blend[2], 100);
    EXPECT_EQ(Pixel(*win, 100, 60), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    std::size_t differing = 0;
    for (std::size_t i = 0; i < snap->rgba.size() && i < win->rgba.size(); ++i) differing += snap->rgba[i] != win->rgba[i];
    EXPECT_EQ(snap->rgba.size(), win->rgba.size());
    EXPECT_EQ(differing, 0u) << "bytes differing between the window and the snapshot of frame 3";
    EXPECT_TRUE(ReadPng(dir / "again.png").has_value());

    // The demo's UI (text, sprites, a masked scroll view) too.
    const std::string demo = std::string(ARDEL_SOURCE_DIR) + "/examples/demo";
    auto d = RunArdel("run " + demo + " --quiet --data " + Path("demo-data") + " --screen 640x360 --frames 5 --window --renderer software " +
                      "--snapshot 5:" + Path("demo-snap.png") + " --window-capture 5:" + Path("demo-win.png"));
    ASSERT_EQ(d.code, 0) << d.output;
    auto demoSnap = ReadPng(dir / "demo-snap.png");
    auto demoWin = ReadPng(dir / "demo-win.png");
    ASSERT_TRUE(demoSnap && demoWin);
    EXPECT_TRUE(demoSnap->rgba == demoWin->rgba) << "the demo's window differs from its snapshot";
    EXPECT_GT(std::set<std::uint32_t>(reinterpret_cast<const std::uint32_t*>(demoWin->rgba.data()),
                                      reinterpret_cast<const std::uint32_t*>(demoWin->rgba.data() + demoWin->rgba.size()))
                  .size(),
              1u)
        << "a blank frame would match anything";

    // A capture the run never reaches fails it.
    auto late = RunArdel(Run("--frames 2 --window --window-capture 5:" + Path("late.png")));
    EXPECT_EQ(late.code, 1) << late.output;
    EXPECT_THAT(late.output, HasSubstr("the run ended after frame 2; no window capture of frame 5"));
}

// Real X key and mouse events (xdotool) into the window of a sign-in form:
// the click focuses the name field, typing fills it, Tab moves to the
// password field; the run's tree dump shows both, and the recording it
// wrote replays headless to the same texts.
TEST_F(WindowRunTest, TypingInTheWindowReachesTheFocusedField) {
#ifndef ARDEL_WITH_WINDOW
    GTEST_SKIP() << "built without SDL2 (ARDEL_WITH_SDL2 off): no window";
#endif
    if (std::system("command -v xdotool > /dev/null") != 0) {
        GTEST_SKIP() << "no xdotool (Debian: xdotool; scripts/install-deps installs it)";
    }
    VirtualDisplay x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (Debian: xvfb; scripts/install-deps installs it)";
    UseDisplay(x.display());
    ardel_test::WriteSignInForm(dir / "form");
    // 400 x 240: the name field's centre is (200, 60) in window pixels (y down).
    // A tree every 15 frames tells the test what the run has taken in so far:
    // a user waits for the field to show its caret before typing, and so does
    // the test (text typed before the field has focus goes nowhere).
    std::vector<std::string> args = {"run", (dir / "form").string(), "--data", Path("data"), "--screen", "400x240",
                                     "--window", "--quiet", "--timeout", "90", "--record-input", Path("typed.json")};
    for (int frame = 15; frame <= 3600; frame += 15) {
        args.push_back("--dump-tree");
        args.push_back(std::to_string(frame));
    }
    ardel_test::Terminal run(args);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.ReadUntil("-- scene tree after frame 15", 40)) << run.output();
    const std::string xdo = "DISPLAY=" + x.display() + " xdotool ";
    // Visible: a click before the window is mapped would go nowhere.
    ASSERT_EQ(std::system((xdo + "search --sync --onlyvisible --name '^signin$' > " + Path("window-id")).c_str()), 0);
    std::ifstream idFile(Path("window-id"));
    std::string id;
    std::getline(idFile, id);
    ASSERT_FALSE(id.empty());
    const auto xdotool = [&](const std::string& step) { return std::system((xdo + step).c_str()) == 0; };
    ASSERT_TRUE(xdotool("mousemove --window " + id + " 200 60 click 1"));
    ASSERT_TRUE(run.ReadUntil("Name Input Caret", 30)) << run.output();
    ASSERT_TRUE(xdotool("type --delay 40 'ada'"));
    ASSERT_TRUE(xdotool("key --delay 40 BackSpace"));
    ASSERT_TRUE(xdotool("type --delay 40 'x'"));
    ASSERT_TRUE(run.ReadUntil("Image InputField{text=\"adx\"", 30)) << run.output();
    ASSERT_TRUE(xdotool("key --delay 40 Tab"));
    ASSERT_TRUE(run.ReadUntil("Password Input Caret", 30)) << run.output();
    ASSERT_TRUE(xdotool("type --delay 40 'pw'"));
    ASSERT_TRUE(run.ReadUntil("Image InputField{text=\"**\"", 30)) << run.output();
    // Ctrl-C ends the run; the recording is written on the way out.
    run.Send("\x03");
    EXPECT_EQ(run.Wait(20), 0) << run.output();
    EXPECT_THAT(run.output(), HasSubstr("Text{text=\"**\"}"));
    ASSERT_TRUE(fs::exists(dir / "typed.json")) << run.output();
    std::ifstream recorded(dir / "typed.json");
    std::stringstream rec;
    rec << recorded.rdbuf();
    EXPECT_THAT(rec.str(), HasSubstr(R"({"frame":)"));
    EXPECT_THAT(rec.str(), HasSubstr(R"("text":"a")"));
    // The recording replayed headless, over all its frames, ends the same.
    auto replay = RunArdel("run " + (dir / "form").string() + " --data " + Path("data") +
                           " --screen 400x240 --quiet --input " + Path("typed.json") + " --frames 3600 --dump-tree 3600");
    ASSERT_EQ(replay.code, 0) << replay.output;
    EXPECT_THAT(replay.output, HasSubstr("Image InputField{text=\"adx\""));
    EXPECT_THAT(replay.output, HasSubstr("Image InputField{text=\"**\""));
}

// The GL window against the software snapshots of the same frames of the
// demo (movie, GIF, gradients, text, rect masks; the console open at the
// last): at most 1% of the pixels differ by more than 8/255 in a channel,
// and the mean difference is at most 2/255.
TEST_F(WindowRunTest, TheGlWindowMatchesTheSoftwareSnapshots) {
#ifndef ARDEL_WITH_GL
    GTEST_SKIP() << "built without OpenGL (ARDEL_WITH_GL off)";
#endif
    VirtualDisplay x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (Debian: xvfb; scripts/install-deps installs it)";
    UseDisplay(x.display());
    const std::string demo = std::string(ARDEL_SOURCE_DIR) + "/examples/demo";
    const int frames[] = {40, 120, 200};
    std::string args = "run " + demo + " --data " + Path("gl-data") + " --input " + demo +
                       "/input/click.json --frames 200 --window --renderer gl";
    for (int f : frames) {
        const std::string n = std::to_string(f);
        args += " --snapshot " + n + ":" + Path("snap" + n + ".png") + " --window-capture " + n + ":" +
                Path("gl" + n + ".png");
    }
    auto r = RunArdel(args);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("ardel: the window draws with OpenGL: GL_RENDERER "));
    EXPECT_THAT(r.output, HasSubstr(", GL_VERSION "));
    for (int f : frames) {
        SCOPED_TRACE("frame " + std::to_string(f));
        auto snap = ReadPng(dir / ("snap" + std::to_string(f) + ".png"));
        auto gl = ReadPng(dir / ("gl" + std::to_string(f) + ".png"));
        ASSERT_TRUE(snap && gl);
        ASSERT_EQ(gl->width, snap->width);
        ASSERT_EQ(gl->height, snap->height);
        std::size_t far = 0;
        double sum = 0;
        const std::size_t pixels = snap->rgba.size() / 4;
        for (std::size_t i = 0; i < pixels; ++i) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) {  // the window has no alpha
                const int d = std::abs(int(snap->rgba[i * 4 + c]) - int(gl->rgba[i * 4 + c]));
                worst = std::max(worst, d);
                sum += d;
            }
            far += worst > 8;
        }
        EXPECT_LE(far, pixels / 100) << "pixels differing by more than 8/255";
        EXPECT_LE(sum / (pixels * 3.0), 2.0) << "mean difference";
        EXPECT_GT(std::set<std::uint32_t>(reinterpret_cast<const std::uint32_t*>(gl->rgba.data()),
                                          reinterpret_cast<const std::uint32_t*>(gl->rgba.data() + gl->rgba.size()))
                      .size(),
                  100u)
            << "a blank frame would match nothing, but check it drew";
        std::printf("frame %d: %zu of %zu pixels differ by more than 8/255, mean difference %.3f/255\n", f, far, pixels,
                    sum / (pixels * 3.0));
    }

    // No usable context (Mesa told to offer too old a GL): the window falls
    // back to the software image with one line saying why; asked for gl, the
    // run stops with one line.
    ::setenv("MESA_GL_VERSION_OVERRIDE", "3.0", 1);
    ::setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    auto fallback = RunArdel(Run("--frames 2 --window --window-capture 2:" + Path("fallback.png")));
    auto insist = RunArdel(Run("--frames 2 --window --renderer gl"));
    ::unsetenv("MESA_GL_VERSION_OVERRIDE");
    ::unsetenv("MESA_GLES_VERSION_OVERRIDE");
    EXPECT_EQ(fallback.code, 0) << fallback.output;
    EXPECT_THAT(fallback.output, HasSubstr("ardel: the window draws with the software renderer: "));
    EXPECT_TRUE(ReadPng(dir / "fallback.png").has_value());
    EXPECT_EQ(insist.code, 1) << insist.output;
    EXPECT_THAT(insist.output, HasSubstr("ardel: --renderer gl: "));
}

TEST_F(WindowRunTest, WithoutADisplayTheRunFailsWithOneLine) {
#ifndef ARDEL_WITH_WINDOW
    GTEST_SKIP() << "built without SDL2 (ARDEL_WITH_SDL2 off): no window";
#endif
    const struct {
        const char* display;
        const char* says;
    } cases[] = {
        {"", "ardel: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
        // A display number no server answers on.
        {":4093", "ardel: cannot open a window on display :4093: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        UseDisplay(c.display);
        auto r = RunArdel(Run("--frames 2 --window --snapshot 1:" + Path("never.png")));
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_EQ(r.output.rfind(c.says, 0), 0u) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_FALSE(fs::exists(dir / "never.png")) << "the scene ran";
    }
}

TEST_F(WindowRunTest, WindowOptionsNeedTheirForms) {
    const char* runs[] = {"--frames 1 --window-capture 1:" , "--frames 1 --window --window-capture 0:x.png",
                          "--frames 1 --window --window-capture x.png", "--frames 1 --renderer gl",
                          "--frames 1 --window --renderer vulkan", "--frames 1 --render-threads many",
                          "--frames 1 --render-threads 300"};
    const char* says[] = {"--window-capture needs --window", "--window-capture frame must be 1 or more",
                          "--window-capture takes FRAME:FILE.png",
                          "--renderer chooses how the window draws; it needs --window", "--renderer",
                          "--render-threads must be a whole number, not 'many'",
                          "--render-threads must be at most 256"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(runs[i]);
        auto r = RunArdel(Run(std::string(runs[i]) + (i == 0 ? Path("a.png") : "")));
        EXPECT_EQ(r.code, 2) << r.output;
        EXPECT_THAT(r.output, HasSubstr(says[i]));
    }
#ifndef ARDEL_WITH_WINDOW
    auto r = RunArdel(Run("--frames 1 --window"));
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_THAT(r.output, HasSubstr("--window needs SDL2"));
#endif
}

}  // namespace
