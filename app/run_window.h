#pragma once
// The desktop window of `ardel run --window`: after each frame it takes the
// window's events into the engine's input and presents the frame; with
// --window-capture it also writes what the window showed.
#include <map>
#include <memory>
#include <string>

namespace ardel::engine {
class Engine;
}

namespace ardel::app {

class RunWindow {
public:
    // Any: OpenGL when a context can be made, else the software renderer
    // (one information line says why). Gl: OpenGL or a failed start.
    enum class Renderer { Any, Gl, Software };

    // Opens the window of the engine's screen size, titled `title`. Throws
    // UsageError when the program was built without SDL2, std::runtime_error
    // when the window cannot open. `captures`: FRAME -> FILE.png.
    // Every run with GL prints one information line naming GL_RENDERER and
    // GL_VERSION.
    RunWindow(engine::Engine& engine, const std::string& title, std::multimap<long, std::string> captures,
              Renderer renderer = Renderer::Any);
    ~RunWindow();
    RunWindow(const RunWindow&) = delete;
    RunWindow& operator=(const RunWindow&) = delete;

    // Called after frame `frame`: events in for the next frame, this frame out.
    void AfterFrame(long frame);
    // After the run of `frames` frames: reports the captures that were not
    // written; false when one failed or was never reached.
    bool Finish(long frames) const;

    // Throws UsageError, naming what is missing, when this build has no window.
    static void Require();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace ardel::app
