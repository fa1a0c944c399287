/*
 * Finds an SVGA movie by file name and has the player show it. Start and Pause each pass a name to
 * Load, which starts FileTask if the file exists and WebTask otherwise. Both tasks call
 * LoadSvgaFileData first and PlayForever only after the end of the frame.
 */
#include "media/svga/svga_example.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "engine/base/application.h"
#include "engine/base/log.h"
#include "engine/net/web_loader.h"
#include "engine/scene/scene_object.h"

namespace ardel::svga {

using namespace engine;

namespace {
std::string Joined(const std::filesystem::path& folder, const std::string& name) { return (folder / name).string(); }
}  // namespace

void SvgaExample::Start() { Load(kStartFile); }

// Asked again at each use, so the tasks hold no player pointer across a wait.
SvgaPlayer& SvgaExample::RequirePlayer() const {
    SvgaPlayer* p = player();
    if (!p) throw std::logic_error("SvgaExample on '" + sceneObject()->name() + "' has no Player");
    return *p;
}

void SvgaExample::PlayForever() {
    RequirePlayer().Play(0, [] { Log::Info("Play complete."); });
}

void SvgaExample::Play() { PlayForever(); }

void SvgaExample::Pause() {
    RequirePlayer()._isPlaying = false;
    Load(kPauseFile);
}

void SvgaExample::Load(const std::string& n) {
    const std::filesystem::path& folder = Application::persistentDataPath();
    const std::string path = Joined(folder, n);
    std::string name = path.substr(path.find_last_of('/') + 1);
    Log::Info("localFilename url = " + path);
    Log::Info("localFilename localFilename = " + name);
    // A longer name is looked up by its last 16 characters: "intro_movie_walk.svga" becomes
    // "_movie_walk.svga".
    if (name.size() > 16) name = name.substr(name.size() - 16);
    const std::string local = Joined(folder, name);
    std::error_code ec;
    // With the error code a failed check does not throw; it counts as absent and leads to WebTask.
    if (std::filesystem::exists(local, ec)) {
        StartTask(FileTask(local), "FileTask");
    } else {
        StartTask(WebTask(path), "WebTask");
    }
}

// The path is taken by value because the coroutine can outlive Load's local strings.
FrameTask SvgaExample::FileTask(std::string local) {
    Log::Info("LoadFromFile");
    std::ifstream file(local, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open '" + local + "'");
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (all.empty()) {
        Log::Error("File load bt.\n");
        co_return;
    }
    RequirePlayer().LoadSvgaFileData(file);
    co_await wait::EndOfFrame{};
    PlayForever();
}

FrameTask SvgaExample::WebTask(std::string path) {
    // The web loader takes http and https URLs only: a plain path is refused
    // with an error here, as any other bad URL.
    WebLoad load(path);
    if (!load.isDone()) co_await load.wait();
    {
        std::istringstream stream(load.bytes());
        RequirePlayer().LoadSvgaFileData(stream);
    }
    co_await wait::EndOfFrame{};
    PlayForever();
}

}  // namespace ardel::svga
