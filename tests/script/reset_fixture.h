#pragma once
// A script host ready for a reset: encrypted content with a bootstrap that
// journals its calls, a scene "Next" whose LuaComponent journals its own
// creation, and a probe (CS.Test.Probe.Hit(text)) through which scripts leave
// marks that outlive their environment.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tests/script/script_files.h"
#include "bridge/binding.h"
#include "content/encrypt.h"
#include "engine/base/application.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"
#include "support/temp_dir.h"
#include "script/cs_lua_bridge.h"
#include "script/cs_lua_env_component.h"

namespace ardel::resettest {

namespace fs = std::filesystem;

struct Probe {
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& Hits() {
        static std::vector<std::string> hits;
        return hits;
    }
    static void Hit(const std::string& what) {
        std::lock_guard guard(Lock());
        Hits().push_back(what);
    }
    static std::vector<std::string> Take() {
        std::lock_guard guard(Lock());
        auto out = std::move(Hits());
        Hits().clear();
        return out;
    }
};

inline void RegisterProbe() {
    static const bool once = [] {
        lua::Class<Probe>("Test.Probe").Static("Hit", [](const std::string& what) { Probe::Hit(what); });
        return true;
    }();
    (void)once;
}

inline const char* kBootstrap = R"(
calls = {}
function note(s) calls[#calls + 1] = s end
local classes = {}
function class(name)
    local cls = { __name = name, __compName = "LuaComponent" }
    cls.__index = cls
    classes[name] = cls
    return cls
end
function CSCallLua_NewLuaComponent(name, comp)
    local cls = classes[name] or require(name)
    return setmetatable({ comp = comp, tag = name }, cls)
end
function CSCallLua_GetCompName(name)
    local cls = classes[name] or require(name)
    return cls.__compName
end
function CSCallLua_IsKindOf(self, name) return getmetatable(self).__name == name end
note("bootstrap")
)";

class ResetFixture : public ::testing::Test {
public:
    ResetFixture() {
        RegisterProbe();
        engine::Application::SetContentPath(dir / "content");
        engine::Application::SetPersistentDataPath(dir / "data");
        Encrypt::SetKey("reset key");
        Script("engine.LuaCSBridge", kBootstrap);
        Script("t.Fresh", R"(
            local C = class("t.Fresh")
            function C:Awake() note("t.Fresh.Awake") end
            return C)");
        fs::create_directories(dir / "content/Scenes");
        std::ofstream(dir / "content/Scenes/Next.json")
            << R"({"objects": [{"name": "Fresh", "components": [{"type": "LuaComponent", "fields": {"luaScriptName": "t.Fresh"}}]}]})";
        // The sink is shared: a client thread may still log while the fixture goes.
        engine::Log::SetSink([capture = m_capture](const engine::LogEntry& e) {
            std::lock_guard guard(capture->lock);
            capture->lines.push_back(e.condition);
        });
        eng = std::make_unique<engine::Engine>(std::make_unique<engine::FixedClock>(0.02));
        root = eng->CreateObject("Ardel");
        eng->DontDestroyOnLoad(root);
        CSLuaBridge::ReStart();
        Calls();
        Probe::Take();
    }
    ~ResetFixture() override {
        eng.reset();
        CSLuaBridge::Dispose();
        engine::Log::SetSink(nullptr);
    }

    void Script(const std::string& module, const std::string& source) {
        testsupport::WriteScript(dir / "content", module, source);
    }

    lua::LuaEnv& Env() { return *CSLuaBridge::luaEnv(); }
    void Run(const std::string& chunk) { Env().Run(chunk, "test"); }

    // Takes the journal the scripts of the current environment wrote.
    std::vector<std::string> Calls() {
        return Env().Run<std::vector<std::string>>("local c = calls; calls = {}; return c", "take");
    }

    // Starts the reset and runs the frame that carries it out. The marks
    // left by the old environment's scripts are taken first.
    void Reset() {
        bootstrapRunsBefore = CSLuaBridge::bootstrapRuns();
        CSLuaEnvComponent::Create()->ResetLuaEnvAndLoadScene("Next", "after");
        eng->Tick();
    }

    // What every reset must end with: a new environment (its bootstrap ran,
    // it can create script instances) and the new scene, whose script ran
    // in the new environment.
    void ExpectNewEnvironmentAndScene() {
        EXPECT_EQ(CSLuaBridge::bootstrapRuns(), bootstrapRunsBefore + 1);
        ASSERT_NE(CSLuaBridge::luaEnv(), nullptr);
        EXPECT_TRUE(CSLuaBridge::NewLuaComponent().valid());
        EXPECT_NE(eng->Find("Fresh"), nullptr);
        EXPECT_EQ(Calls(), (std::vector<std::string>{"bootstrap", "t.Fresh.Awake"}));
        EXPECT_TRUE(CSLuaBridge::CallNewLuaComponent("t.Fresh", nullptr).valid());
    }

    std::vector<std::string> log() {
        std::lock_guard guard(m_capture->lock);
        return m_capture->lines;
    }
    std::vector<std::string> LogLinesWith(const std::string& text) {
        std::vector<std::string> out;
        for (const auto& line : log()) {
            if (line.find(text) != std::string::npos) out.push_back(line);
        }
        return out;
    }

    // Steps frames (sleeping a little between them) until pred holds or the
    // real-time limit passes; returns pred's last value.
    bool TickUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) return false;
            eng->Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    testsupport::TempDir tmp{"reset"};
    fs::path dir = tmp.path();
    std::unique_ptr<engine::Engine> eng;
    engine::SceneObject* root = nullptr;
    int bootstrapRunsBefore = 0;

private:
    struct Capture {
        std::mutex lock;  // guards lines
        std::vector<std::string> lines;
    };
    std::shared_ptr<Capture> m_capture = std::make_shared<Capture>();
};

}  // namespace ardel::resettest
