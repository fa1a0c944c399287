// Scripts drive the player and the example loader: a load from a byte
// string and from a path, Play with a count and a Lua callback, Pause; and
// SvgaExample's load sequence with its log lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/lua_env.h"
#include "engine/base/application.h"
#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "media/svga/svga_example.h"
#include "support/temp_dir.h"
#include "tests/media/svga_movie.h"

namespace ardel::svga {
namespace {

using namespace engine;
using namespace svgatest;
using ::testing::HasSubstr;

// Packs the movie the tests below load: a 40 by 30 view box, two frames and one layer on a 2 by 2
// image. The Lua test reads layers and frames back as "1/2".
std::string TwoFrameMovie() {
    auto movie = Movie(40, 30, 2);
    (*movie.mutable_images())["a"] = SolidPng(2, 2, 9, 9, 9);
    AddCountingSprite(movie, "a", 2);
    return Pack(movie);
}

// Members are destroyed in reverse order, so the Lua environment goes before the engine its
// scripts work on. The destructor body runs before either and removes the listener, which writes
// to logs through this.
class SvgaPlayerLuaTest : public ::testing::Test {
public:
    // The canvas must exist before a script runs, since scripts find it by name. The temporary
    // stream closes at the end of its statement, so the movie file is complete before a test reads
    // or copies it.
    SvgaPlayerLuaTest() {
        engine.CreateObject("canvas")->AddComponent<Canvas>();
        movie = (dir.path() / "two.svga").string();
        std::ofstream(movie, std::ios::binary) << TwoFrameMovie();
        logId = Log::AddListener([this](const LogEntry& e) { logs.push_back(e.condition); });
    }
    ~SvgaPlayerLuaTest() override { Log::RemoveListener(logId); }
    std::string Run(const std::string& code) { return env.Run<std::string>(code, "test"); }
    void Exec(const std::string& code) { env.Run(code, "test"); }

    testsupport::TempDir dir{"svga-lua"};
    std::string movie;
    std::vector<std::string> logs;
    std::uint64_t logId = 0;
    // A tick is 0.04 s, the player's wait between frames, so one Tick moves a play on by one
    // frame.
    Engine engine{std::make_unique<FixedClock>(0.04)};
    lua::LuaEnv env;
};

TEST_F(SvgaPlayerLuaTest, LoadFromBytesAndPathPlayWithCallbackAndPause) {
    // path, player and done are Lua globals: they stay set between chunks, so later calls on the
    // same environment can read them.
    Exec("path = '" + movie + "'");
    EXPECT_EQ(Run(R"(
        local o = CS.SceneObject("p", CS.SceneObject.Find("canvas"))
        o:AddComponent("RectNode")
        player = o:AddComponent("Svga.SvgaPlayer")
        local f = io.open(path, "rb")
        local bytes = f:read("*a")
        f:close()
        player:LoadSvgaFileData(bytes)
        local fromBytes = player.layerCount .. "/" .. player.TotalFrame
        player:LoadSvgaFileData(path)
        done = 0
        player:Play(2, function() done = done + 1 end)
        return fromBytes .. " " .. player.layerCount .. " " .. tostring(player._isPlaying) .. " " .. player.LoopCount
    )"),
              "1/2 1 true 2");
    // Play draws frame 0 itself. Ticks 1 to 4 then draw frame 1, wrap to frame 0, draw frame 1
    // again and end the second pass, where the callback runs.
    for (int i = 0; i < 4; ++i) engine.Tick();
    EXPECT_EQ(Run("return done .. ' ' .. tostring(player._isPlaying) .. ' ' .. player.PlayedCount"), "1 false 2");
    EXPECT_EQ(Run("player:Play(0); player:Pause(); return tostring(player._isPlaying)"), "false");
    EXPECT_THROW(Run("player:LoadSvgaFileData('not a movie')"), lua::LuaError);
}

TEST_F(SvgaPlayerLuaTest, ExampleLoadsTheLocalFileAndLogsItsSteps) {
    Application::SetPersistentDataPath(dir.path());
    std::filesystem::copy_file(movie, dir.path() / "imag2.svga");
    std::ofstream(dir.path() / "image.svga");  // empty
    Exec(R"(
        local o = CS.SceneObject("p", CS.SceneObject.Find("canvas"))
        o:AddComponent("RectNode")
        player = o:AddComponent("Svga.SvgaPlayer")
        example = CS.SceneObject("ex"):AddComponent("Svga.SvgaExample")
        example.Player = player
    )");
    engine.Tick();  // Start: the load sequence for "imag2.svga"
    const std::string local = (dir.path() / "imag2.svga").string();
    EXPECT_THAT(logs, ::testing::IsSupersetOf({HasSubstr("localFilename url = " + local),
                                               HasSubstr("localFilename localFilename = imag2.svga"),
                                               HasSubstr("LoadFromFile")}));
    EXPECT_EQ(Run("return player.layerCount .. ' ' .. tostring(player._isPlaying)"), "1 true")
        << "played after the end of the frame";
    for (int i = 0; i < 10; ++i) engine.Tick();
    EXPECT_EQ(Run("return tostring(player._isPlaying)"), "true") << "without end";

    // Pause: the player stops, and the empty "image.svga" is an error, not a play.
    logs.clear();
    Exec("example:Pause()");
    EXPECT_THAT(logs, ::testing::Contains(HasSubstr("File load bt.\n")));
    // Gives the player's task and the failed load time to finish, so a play started late would
    // show here.
    for (int i = 0; i < 3; ++i) engine.Tick();
    EXPECT_EQ(Run("return tostring(player._isPlaying)"), "false");
    // The path is a process-wide setting: left in place, it would point later tests at this test's
    // temporary directory.
    Application::SetPersistentDataPath({});
}

TEST_F(SvgaPlayerLuaTest, LongNamesAreLookedUpLocallyByTheirLast16Characters) {
    Application::SetPersistentDataPath(dir.path());
    const std::string longName = "a-long-movie-name-two.svga";  // 26 characters
    // The last 16 of the 26 characters are "ie-name-two.svga". The copy below gets that name, and
    // no file has the full one, so only a lookup by the tail can succeed.
    const std::string tail = longName.substr(longName.size() - 16);
    std::filesystem::copy_file(movie, dir.path() / tail);
    SceneObject* p = engine.CreateObject("p", engine.Find("canvas"));
    p->AddComponent<RectNode>();
    auto* player = p->AddComponent<SvgaPlayer>();
    auto* example = engine.CreateObject("ex")->AddComponent<SvgaExample>();
    example->Player.Set(player);
    // No Tick follows: a local load has logged its steps and built the layer by the time Load
    // returns.
    example->Load(longName);
    EXPECT_THAT(logs, ::testing::Contains(HasSubstr("localFilename localFilename = " + longName)));
    EXPECT_THAT(logs, ::testing::Contains(HasSubstr("LoadFromFile")));
    EXPECT_EQ(player->_subSpritesList.size(), 1u);

    // Without the local file the web task gets the full path.
    std::filesystem::remove(dir.path() / tail);
    // Drops the first load's "LoadFromFile" line, which would otherwise fail the check for its
    // absence.
    logs.clear();
    example->Load(longName);
    EXPECT_THAT(logs, ::testing::Not(::testing::Contains(HasSubstr("LoadFromFile"))));
    EXPECT_THAT(logs, ::testing::Contains(HasSubstr((dir.path() / longName).string())));
    Application::SetPersistentDataPath({});
}

}  // namespace
}  // namespace ardel::svga
