// Lua components hosted by the engine, with scripts written into a per-test
// content folder: a bootstrap that journals calls in the global `calls`, and
// small t.* classes. Lifecycle forwarding, script errors, components by
// script name, waits, the update walk, the GC tick, the reset into a new
// scene, colliders from Lua and state machine behaviours.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/script/script_files.h"
#include "bridge/lua_env.h"
#include "content/encrypt.h"
#include "engine/base/application.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine.h"
#include "engine/base/log.h"
#include "support/temp_dir.h"
#include "script/cs_lua_bridge.h"
#include "script/cs_lua_env_component.h"
#include "script/lua_component.h"
#include "script/lua_state_machine_comp.h"
#include "script/scene_node_lua_comp_ext.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The bootstrap every test content uses: classes by module name, a journal
// of calls in the global `calls`.
const char* kBootstrap = R"(
calls = {}
function note(s) calls[#calls + 1] = s end
local classes = {}
function class(name, base)
    local cls = { __name = name, __base = base, __compName = "LuaComponent" }
    cls.__index = cls
    if base then setmetatable(cls, { __index = base }) end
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
function CSCallLua_IsKindOf(self, name)
    local cls = getmetatable(self)
    while cls do
        if cls.__name == name then return true end
        cls = cls.__base
    end
    return false
end
note("bootstrap")
)";

// Runs a whole engine with Lua components on scripts in a temporary folder. A test writes any
// script of its own, adds components, moves time on with Tick in frames of 0.02 s, and compares
// the journal that the scripts wrote with the calls it expects. Reading the journal through Calls
// also empties it, so each check covers only what happened since the one before. Engine log
// entries are gathered in the same way in log, which tests clear by hand.
class LuaHostTest : public ::testing::Test {
public:
    // The order counts. The paths, the key and the script files must be in place before ReStart,
    // because that is where the bootstrap runs. The engine and its root exist by then as well.
    LuaHostTest() {
        engine::Application::SetContentPath(dir / "content");
        engine::Application::SetPersistentDataPath(dir / "data");
        Encrypt::SetKey("lua host key");
        Script("engine.LuaCSBridge", kBootstrap);
        Script("t.Full", R"(
            local C = class("t.Full")
            for _, f in ipairs({ "BeforeAwake", "Awake", "OnEnable", "Start", "Update", "FixedUpdate",
                                 "OnDisable", "OnDestroy", "OnAfterDestroy" }) do
                C[f] = function(self) note(self.tag .. "." .. f) end
            end
            function C:OnApplicationPause(p) note(self.tag .. ".Pause." .. tostring(p)) end
            return C)");
        Script("t.OnlyUpdate", R"(
            local C = class("t.OnlyUpdate")
            function C:Update() note("OnlyUpdate.Update") end
            return C)");
        Script("t.Base", "local C = class('t.Base'); return C");
        Script("t.Derived", "local C = class('t.Derived', require('t.Base')); return C");
        Script("t.Broken", R"(
            local C = class("t.Broken")
            function C:Update() note("Broken.Update"); error("kaputt") end
            return C)");
        // Every line logged, repeats too (those are printed once); nothing printed.
        engine::Log::SetSink([](const engine::LogEntry&) {});
        // The listener captures this and writes into log, so it has to be removed before the
        // fixture goes away.
        m_logListener = engine::Log::AddListener([this](const engine::LogEntry& e) { log.push_back(e); });
        // A fixed clock makes each Tick worth exactly 0.02 s of game time, which the wait and
        // interval tests count on.
        eng = std::make_unique<engine::Engine>(std::make_unique<engine::FixedClock>(0.02));
        root = eng->CreateObject("Ardel");
        eng->DontDestroyOnLoad(root);  // content marks its root to survive scene loads
        CSLuaBridge::ReStart();
        // Throws away the bootstrap's own note, so that every test starts with an empty journal.
        Calls();
    }
    // The engine goes first, while the Lua environment still exists, because destroying components
    // calls into their scripts. The listener stays until both are gone; log is a member and
    // outlives this body.
    ~LuaHostTest() override {
        eng.reset();
        CSLuaBridge::Dispose();
        engine::Log::RemoveListener(m_logListener);
        engine::Log::SetSink(nullptr);
    }
    std::uint64_t m_logListener = 0;

    // May be called after the environment is up: the bootstrap requires a module only when a class
    // of that name is first asked for.
    void Script(const std::string& module, const std::string& source) {
        testsupport::WriteScript(dir / "content", module, source);
    }

    // Takes the journal the scripts wrote.
    std::vector<std::string> Calls() {
        // Fetched on every call and not kept, since a reset replaces the environment and an old
        // pointer would no longer be the current one.
        auto* env = CSLuaBridge::luaEnv();
        auto out = env->Run<std::vector<std::string>>("local c = calls; calls = {}; return c", "take");
        return out;
    }

    // Hands the name over as a field, so the component already has it when it wakes and does not
    // take the pending name in g_scripName. The cast is unchecked and holds because the class
    // looked up is LuaComponent itself.
    LuaComponent* AddScripted(engine::SceneObject* obj, const std::string& name) {
        static const auto& cls = *engine::ComponentRegistry::Instance().Find("LuaComponent");
        return static_cast<LuaComponent*>(obj->AddComponent(cls, nlohmann::json{{"luaScriptName", name}}));
    }

    // Must stay declared before dir, which is initialized from it.
    testsupport::TempDir tmp{"luahost"};
    fs::path dir = tmp.path();
    std::vector<engine::LogEntry> log;
    std::unique_ptr<engine::Engine> eng;
    // Owned by eng, so it is not to be used after the engine is reset.
    engine::SceneObject* root = nullptr;
};

TEST_F(LuaHostTest, InitTwiceBuildsOneEnvironmentAndRunsTheBootstrapOnce) {
    // Compared as a difference, because the counter need not start at zero for this test.
    int runs = CSLuaBridge::bootstrapRuns();
    auto* env = CSLuaBridge::luaEnv();
    CSLuaBridge::Init();
    CSLuaBridge::Init();
    EXPECT_EQ(CSLuaBridge::luaEnv(), env);
    EXPECT_EQ(CSLuaBridge::bootstrapRuns(), runs);
    EXPECT_TRUE(CSLuaBridge::NewLuaComponent().valid());
    EXPECT_TRUE(CSLuaBridge::IsKindOf().valid());
}

TEST_F(LuaHostTest, LifecycleIsForwardedToTheScript) {
    auto* obj = eng->CreateObject("hero");
    auto* comp = AddScripted(obj, "t.Full");
    // All three calls happen inside AddComponent, as the object is active; no frame is needed.
    EXPECT_THAT(Calls(), ElementsAre("t.Full.BeforeAwake", "t.Full.Awake", "t.Full.OnEnable"));
    eng->Tick();
    // Start waits for the first frame and comes before both updates, with FixedUpdate ahead of
    // Update.
    EXPECT_THAT(Calls(), ElementsAre("t.Full.Start", "t.Full.FixedUpdate", "t.Full.Update"));
    eng->SetApplicationPaused(true);
    obj->SetActive(false);
    obj->SetActive(true);
    // Switching the object off and on repeats OnDisable and OnEnable but neither Awake nor Start.
    EXPECT_THAT(Calls(), ElementsAre("t.Full.Pause.true", "t.Full.OnDisable", "t.Full.OnEnable"));
    // Taken while the component is alive. After the destruction comp dangles, and only the handle
    // can be asked whether it still exists.
    engine::Handle<LuaComponent> handle(comp);
    eng->DestroyImmediate(obj);
    EXPECT_THAT(Calls(), ElementsAre("t.Full.OnDisable", "t.Full.OnDestroy", "t.Full.OnAfterDestroy"));
    EXPECT_FALSE(handle);
    eng->Tick();
    EXPECT_TRUE(Calls().empty());
}

// The script defines nothing but Update. Its missing Awake, Start and FixedUpdate are passed over,
// so two frames leave exactly two notes.
TEST_F(LuaHostTest, OnlyTheFunctionsFoundAtCreationAreCalled) {
    AddScripted(eng->CreateObject("a"), "t.OnlyUpdate");
    eng->Tick();
    eng->Tick();
    EXPECT_THAT(Calls(), ElementsAre("OnlyUpdate.Update", "OnlyUpdate.Update"));
}

// Depends on g_scripName being empty, since a component woken without a name would take the
// pending one and become scripted.
TEST_F(LuaHostTest, EmptyScriptNameLeavesAnInertComponent) {
    auto* comp = eng->CreateObject("nameless")->AddComponent<LuaComponent>();
    EXPECT_FALSE(comp->luaScriptObj().valid());
    ASSERT_FALSE(log.empty());
    EXPECT_THAT(log.back().condition, HasSubstr("[LuaComponent]Lua script name is empty. gameobject name:nameless"));
    EXPECT_EQ(log.back().type, engine::LogType::Error);
    // A component without a script instance must also get through a frame and its own destruction.
    eng->Tick();
    eng->DestroyImmediate(comp);
}

TEST_F(LuaHostTest, ScriptErrorIsLoggedWithTracebackAndTheComponentStaysBound) {
    AddScripted(eng->CreateObject("b"), "t.Broken");
    // Drops whatever was logged while the component was created, so that the count below covers
    // the two frames alone.
    log.clear();
    eng->Tick();
    eng->Tick();
    // The second note shows that a failing Update is called again in the next frame. The error
    // came after note, so the journal has an entry for both frames.
    EXPECT_THAT(Calls(), ElementsAre("Broken.Update", "Broken.Update"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].type, engine::LogType::Exception);
    EXPECT_THAT(log[0].condition, HasSubstr("kaputt"));
    EXPECT_THAT(log[0].stackTrace, HasSubstr("stack traceback"));
}

TEST_F(LuaHostTest, AddGetAndRemoveByScriptName) {
    auto* obj = eng->CreateObject("host");
    SceneNodeLuaCompExt::g_scripName = "pending";
    auto* placed = AddScripted(obj, "t.Derived");  // a name of its own: the pending one stays
    EXPECT_EQ(SceneNodeLuaCompExt::g_scripName, "pending");
    // Cleared by hand because no component took it; left in place, it would go to the next
    // component created without a name.
    SceneNodeLuaCompExt::g_scripName.clear();
    auto inst = SceneNodeLuaCompExt::AddComponentLua(obj, "t.Base");
    ASSERT_TRUE(inst.valid());
    EXPECT_EQ(inst.Get<std::string>("tag"), "t.Base");
    // The first component is a t.Derived, which counts as a t.Base.
    EXPECT_EQ(SceneNodeLuaCompExt::GetComponentLua<LuaComponent>(obj, "t.Base"), placed);
    // Without a template argument the lookup returns the Lua instance and not the C++ component.
    // Both forms return the first match in component order, here the derived one.
    EXPECT_EQ(SceneNodeLuaCompExt::GetComponentLua(obj, "t.Base").Get<std::string>("tag"), "t.Derived");
    EXPECT_FALSE(SceneNodeLuaCompExt::GetComponentLua(obj, "t.Full").valid());
    // Takes away every match and not just the first: the t.Derived counts as a t.Base, so after
    // the Tick neither component is left.
    SceneNodeLuaCompExt::RemoveComponentLua(obj, "t.Base");
    EXPECT_EQ(obj->GetComponentsInChildren<LuaComponent>(true).size(), 2u) << "removal waits for the end of the frame";
    eng->Tick();
    EXPECT_TRUE(obj->GetComponentsInChildren<LuaComponent>(true).empty());
    EXPECT_THROW(SceneNodeLuaCompExt::AddComponentLua(nullptr, "t.Base"), std::invalid_argument);
}

TEST_F(LuaHostTest, AddOnAnInactiveObjectDefersAndThePendingNameWaits) {
    auto* hidden = eng->CreateObject("hidden");
    hidden->SetActive(false);
    // A component on an inactive object does not wake yet, so there is no instance to return, and
    // the name stays in g_scripName.
    EXPECT_FALSE(SceneNodeLuaCompExt::AddComponentLua(hidden, "t.Full").valid());
    EXPECT_EQ(SceneNodeLuaCompExt::g_scripName, "t.Full");
    // The pending name goes to whichever unnamed component wakes first. This one wakes at once, on
    // an active object, and so gets the name that was set for hidden.
    auto* other = eng->CreateObject("other")->AddComponent<LuaComponent>();
    EXPECT_EQ(other->luaScriptName, "t.Full");
    EXPECT_EQ(SceneNodeLuaCompExt::g_scripName, "");
    // The component added earlier wakes only now. The name has been used up, so it stays unnamed
    // and without a script instance.
    hidden->SetActive(true);
    auto* late = hidden->GetComponent<LuaComponent>();
    EXPECT_TRUE(late->luaScriptName.empty());
    EXPECT_FALSE(late->luaScriptObj().valid());
}

TEST_F(LuaHostTest, YieldAndCallbackWaits) {
    auto* comp = AddScripted(eng->CreateObject("w"), "t.OnlyUpdate");
    Calls();
    auto* env = CSLuaBridge::luaEnv();
    // Each chunk gets the component as its vararg, hence the local c = ... at the start of each
    // one.
    auto run = [&](const std::string& code) {
        env->Load(code, "yield").Call(static_cast<engine::Component*>(comp));
    };
    // Waiting for nil means the next frame. frameCount is still 0 here, so the note reads 1.
    run("local c = ...; c:YieldAndCallback(nil, function() note('empty@' .. CS.Time.frameCount) end)");
    // The clock reads 0.02, 0.04 and 0.06 after the first three frames, so 0.05 s is first reached
    // in frame 3. A plain number and WaitForSeconds behave alike.
    run("local c = ...; c:YieldAndCallback(0.05, function() note('seconds@' .. CS.Time.frameCount) end)");
    run("local c = ...; c:YieldAndCallback(CS.WaitForSeconds(0.05), function() note('wait@' .. CS.Time.frameCount) end)");
    run("local c = ...; c:YieldAndCallback('EndOfFrame', function() note('end@' .. CS.Time.frameCount) end)");
    // The coroutine body starts at once, in frame 0, and a bare yield resumes it in frame 1. Its
    // wait counts from there: 0.02 + 0.05 = 0.07 s is first reached in frame 4, at 0.08 s. The
    // callback follows in the same frame that the coroutine ends.
    run(R"(local c = ...; c:YieldAndCallback(function()
              note('co@' .. CS.Time.frameCount); coroutine.yield(); note('co@' .. CS.Time.frameCount)
              coroutine.yield(CS.WaitForSeconds(0.05)); note('co-wait@' .. CS.Time.frameCount)
          end, function() note('after-co@' .. CS.Time.frameCount) end))");
    for (int i = 0; i < 4; ++i) eng->Tick();
    auto calls = Calls();
    // The component's own script notes its Update in every frame; those entries would only hide
    // the waits.
    std::erase(calls, "OnlyUpdate.Update");
    // Within frame 1 the waits fire in the order they were made, except that the end-of-frame one
    // comes last, although it was made before the coroutine.
    EXPECT_THAT(calls, ElementsAre("co@0", "empty@1", "co@1", "end@1", "seconds@3", "wait@3", "co-wait@4", "after-co@4"));

    // Would be due within the next four frames if the object stayed active. Deactivating the
    // object drops the wait, and it stops Update too, so the journal stays completely empty.
    run("local c = ...; c:YieldAndCallback(0.04, function() note('never') end)");
    comp->sceneObject()->SetActive(false);
    for (int i = 0; i < 4; ++i) eng->Tick();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(LuaHostTest, ScriptUpdatesRunInOneWalkWithTheEngineRules) {
    // Each instance notes its Update; "a" disables "c", destroys "d" at once
    // and adds "e" during the walk; "b" fails.
    Script("t.Walker", R"(
        local C = class("t.Walker")
        function C:Update()
            note(self.comp.sceneObject.name)
            if self.comp.sceneObject.name == "a" and not done then
                done = true
                CS.SceneObject.Find("c"):GetComponent("LuaComponent").enabled = false
                CS.Object.DestroyImmediate(CS.SceneObject.Find("d"))
                CS.SceneNodeLuaCompExt.AddComponentLua(CS.SceneObject("e"), "t.Walker")
            end
            if self.comp.sceneObject.name == "b" then error("b fails") end
        end
        return C)");
    engine::SceneObject* hidden = eng->CreateObject("late");
    hidden->SetActive(false);
    AddScripted(hidden, "t.Walker");  // created first, awoken last: still first in the walk
    for (const char* n : {"a", "b", "c", "d"}) AddScripted(eng->CreateObject(n), "t.Walker");
    hidden->SetActive(true);
    log.clear();
    eng->Tick();
    // Changes made during the walk count at once for those still to come: c is disabled and d
    // destroyed before their turn. The added e has to wait for the next frame, and the error in b
    // does not undo what a did.
    EXPECT_THAT(Calls(), ElementsAre("late", "a", "b"));
    // Other kinds of entry may be logged in the frame; only exceptions matter here.
    std::erase_if(log, [](const engine::LogEntry& e) { return e.type != engine::LogType::Exception; });
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0].condition, HasSubstr("b fails"));
    EXPECT_THAT(log[0].stackTrace, HasSubstr("stack traceback"));
    eng->Tick();
    // The global done keeps a from repeating its changes. The new e comes last, and b is called
    // again in spite of its failure.
    EXPECT_THAT(Calls(), ElementsAre("late", "a", "b", "e"));
}

TEST_F(LuaHostTest, UpdateWalkGoesOnAfterEachFailure) {
    // Failures first, last, back to back and alone: every component still
    // updates once a frame in order, and each failure is logged once.
    Script("t.MaybeFails", R"(
        local C = class("t.MaybeFails")
        function C:Update()
            local name = self.comp.sceneObject.name
            note(name)
            if name:sub(1, 4) == "fail" then error(name .. " fails") end
        end
        return C)");
    const std::vector<std::string> names = {"fail1", "ok1", "fail2", "fail3", "ok2", "ok3", "fail4", "ok4", "fail5"};
    for (const auto& n : names) AddScripted(eng->CreateObject(n), "t.MaybeFails");
    // The second frame shows that a failure takes no component out of the walk and does not change
    // the order.
    for (int frame = 0; frame < 2; ++frame) {
        // Each frame has to log its own five failures, so the entries of the frame before are
        // dropped.
        log.clear();
        eng->Tick();
        EXPECT_EQ(Calls(), names) << "frame " << frame;
        std::vector<std::string> failures;
        for (const auto& e : log) {
            if (e.type == engine::LogType::Exception) failures.push_back(e.condition);
        }
        EXPECT_THAT(failures, ElementsAre(HasSubstr("fail1 fails"), HasSubstr("fail2 fails"), HasSubstr("fail3 fails"),
                                          HasSubstr("fail4 fails"), HasSubstr("fail5 fails")))
            << "frame " << frame;
    }
}

TEST_F(LuaHostTest, UpdateWalkSurvivesManyRemovalsAndAppends) {
    // 200 components, then 150 destroyed (enough holes to compact the walk),
    // a disabled one re-enabled and new ones appended: each live component
    // updates once a frame, in creation order, and no destroyed one is called.
    Script("t.Named", R"(
        local C = class("t.Named")
        function C:Update() note(self.comp.sceneObject.name) end
        return C)");
    std::vector<engine::SceneObject*> objects;
    for (int i = 0; i < 200; ++i) {
        objects.push_back(eng->CreateObject("n" + std::to_string(i)));
        AddScripted(objects.back(), "t.Named");
    }
    eng->Tick();
    EXPECT_EQ(Calls().size(), 200u);
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        // Keeps n0, n4, n8 and so on up to n196, which is 50 objects, and destroys the other 150.
        // Their pointers stay in objects but dangle, so from here on only indexes divisible by 4
        // may be used.
        if (i % 4 == 0) {
            expected.push_back("n" + std::to_string(i));
        } else {
            eng->DestroyImmediate(objects[static_cast<std::size_t>(i)]);
        }
    }
    // n4 is one of the survivors, as 4 is divisible by 4.
    objects[4]->GetComponent<LuaComponent>()->SetEnabled(false);
    for (int i = 200; i < 203; ++i) {
        AddScripted(eng->CreateObject("n" + std::to_string(i)), "t.Named");
    }
    eng->Tick();  // the new ones start: their first Update is this frame
    std::vector<std::string> withoutDisabled = expected;
    std::erase(withoutDisabled, "n4");
    for (int i = 200; i < 203; ++i) withoutDisabled.push_back("n" + std::to_string(i));
    // 50 survivors less n4 plus three new ones make 52 names, the new ones at the end.
    EXPECT_EQ(Calls(), withoutDisabled);
    // Once enabled again, n4 goes back to its old place right after n0 and not to the end, so the
    // full list of 53 names is expected in creation order.
    objects[4]->GetComponent<LuaComponent>()->SetEnabled(true);
    for (int i = 200; i < 203; ++i) expected.push_back("n" + std::to_string(i));
    eng->Tick();
    EXPECT_EQ(Calls(), expected);
}

TEST_F(LuaHostTest, TickRunsAtMostOncePerIntervalOfGameTime) {
    // A static that outlives the test, so it is set to zero to measure the interval from the start
    // of the clock.
    CSLuaEnvComponent::s_lastGCTime = 0;
    auto* host = CSLuaEnvComponent::Create();
    // A second Create returns the component that is already there.
    EXPECT_EQ(host, CSLuaEnvComponent::Create());
    EXPECT_TRUE(host->sceneObject()->surviveSceneLoad());
    for (int i = 0; i < 50; ++i) eng->Tick();  // 1.00 s: not past the interval yet
    EXPECT_EQ(CSLuaEnvComponent::s_lastGCTime, 0.0f);
    eng->Tick();
    // 51 frames of 0.02 s make 1.02 s, the first reading past one second. The time of the tick
    // itself is stored, not a multiple of the interval.
    EXPECT_FLOAT_EQ(CSLuaEnvComponent::s_lastGCTime, 1.02f);
    // 40 more frames reach 1.82 s, just 0.80 s after the last tick, so the stored time must not
    // move.
    for (int i = 0; i < 40; ++i) eng->Tick();
    EXPECT_FLOAT_EQ(CSLuaEnvComponent::s_lastGCTime, 1.02f);
}

TEST_F(LuaHostTest, ResetDestroysScriptComponentsBeforeTheNewEnvironmentThenLoadsTheScene) {
    fs::create_directories(dir / "content/Scenes");
    std::ofstream(dir / "content/Scenes/Next.json")
        << R"({"objects": [{"name": "Fresh", "components": [{"type": "LuaComponent", "fields": {"luaScriptName": "t.Full"}}]}]})";
    // A child of the root, which survives scene loads. Loading the new scene would not remove this
    // component, so the reset itself has to destroy it.
    auto* underRoot = eng->CreateObject("ui", root);
    underRoot->SetActive(false);  // inactive ones are reset too
    AddScripted(underRoot, "t.OnlyUpdate");
    underRoot->SetActive(true);
    // Belongs to the scene and not to the root, so this whole object is expected to vanish with
    // the load.
    AddScripted(eng->CreateObject("elsewhere"), "t.Full");
    // Empties the old journal; what is read after the reset comes from the new environment.
    Calls();
    int runs = CSLuaBridge::bootstrapRuns();
    auto* env = CSLuaEnvComponent::Create();
    env->ResetLuaEnvAndLoadScene("Next", "p=1");
    EXPECT_EQ(env->param, "p=1");
    eng->Tick();
    EXPECT_EQ(CSLuaBridge::bootstrapRuns(), runs + 1);
    // The new environment's journal: its bootstrap ran before the new scene's script.
    EXPECT_THAT(Calls(), ElementsAre("bootstrap", "t.Full.BeforeAwake", "t.Full.Awake", "t.Full.OnEnable"));
    EXPECT_NE(eng->Find("Fresh"), nullptr);
    EXPECT_EQ(eng->Find("elsewhere"), nullptr);
    // The object under the root lives on and only its script component is gone. The root is
    // likewise the same object as before.
    EXPECT_TRUE(underRoot->GetComponentsInChildren<LuaComponent>(true).empty());
    EXPECT_EQ(eng->Find("Ardel"), root);
}

TEST_F(LuaHostTest, ScriptsBuildCollidersQueryPointsAndHearTriggerNotices) {
    // Everything from Lua: a trigger box with an offset, a circle moved into
    // it, a script instance on the box's object hearing the notices (the
    // other collider reaches the script as its own class).
    Script("t.Trigger", R"(
        local C = class("t.Trigger")
        function C:OnTriggerEnter2D(other) note("Enter " .. other.sceneObject.name .. " r=" .. other.radius) end
        function C:OnTriggerStay2D(other) note("Stay " .. other.sceneObject.name) end
        function C:OnTriggerExit2D(other) note("Exit " .. other.sceneObject.name .. " " .. tostring(other.isTrigger)) end
        return C)");
    auto* env = CSLuaBridge::luaEnv();
    // box and ball are globals on purpose: ball is moved by a later chunk, which could not see a
    // local. The box covers x from 95 to 105 and y from -5 to 5. The ball covers x from 101 to
    // 105, so the point 100,0 meets the box alone. The point 5,0 would touch the box if its offset
    // were ignored.
    env->Run<void>(R"(
        local zone = CS.SceneObject("zone")
        box = zone:AddComponent("BoxCollider2D")
        box.isTrigger = true
        box.size = CS.Vector2(10, 10)
        box.offset = CS.Vector2(100, 0)
        CS.SceneNodeLuaCompExt.AddComponentLua(zone, "t.Trigger")
        ball = CS.SceneObject("ball"):AddComponent("CircleCollider2D")
        ball.radius = 2
        ball.transform.localPosition = CS.Vector3(103, 0, 0)
        note("under 100,0: " .. CS.Physics2D.OverlapPoint(100, 0).sceneObject.name)
        note("under 500,0: " .. tostring(CS.Physics2D.OverlapPoint(500, 0)))
        note("box has 104,4: " .. tostring(box:OverlapPoint(CS.Vector2(104, 4))))
        note("box has 5,0: " .. tostring(box:OverlapPoint(CS.Vector2(5, 0))))
    )", "colliders");
    EXPECT_THAT(Calls(), ElementsAre("under 100,0: zone", "under 500,0: nil", "box has 104,4: true", "box has 5,0: false"));
    // One frame for the enter notice and one for the stay.
    eng->Tick();
    eng->Tick();
    // At the origin the ball is far from the box, which begins at x = 95. Two frames follow, but
    // Exit must come only once.
    env->Run<void>("ball.transform.localPosition = CS.Vector3(0, 0, 0)", "move");
    eng->Tick();
    eng->Tick();
    // The radius is readable because the script gets the ball as a circle collider. The ball is no
    // trigger itself; it is enough that the box is one.
    EXPECT_THAT(Calls(), ElementsAre("Enter ball r=2", "Stay ball", "Exit ball false"));
}

TEST_F(LuaHostTest, StateMachineBehaviourGetsAFreshInstancePerEnableAndHearsStateExit) {
    Script("t.StateScript", R"(
        local C = class("t.StateScript")
        function C:OnStateExit(animator, info, layer)
            note("exit " .. info.name .. " " .. tostring(info:IsName("Idle")) .. " layer " .. layer ..
                 " by " .. animator.sceneObject.name)
        end
        return C)");
    auto* obj = eng->CreateObject("anim");
    // Inactive while it is set up, so that the controller is in place before the animator is
    // enabled.
    obj->SetActive(false);
    auto* animator = obj->AddComponent<engine::Animator>();
    animator->controller = nlohmann::json::parse(R"({"layers": [{"states": [
        {"name": "Idle", "behaviours": [{"type": "LuaStateMachineComp", "fields": {"luaScriptName": "t.StateScript"}}]},
        {"name": "Run"}], "default": "Idle"}]})");
    obj->SetActive(true);
    auto behaviours = animator->GetBehaviours("Idle");
    ASSERT_EQ(behaviours.size(), 1u);
    auto* sm = dynamic_cast<LuaStateMachineComp*>(behaviours[0]);
    ASSERT_NE(sm, nullptr);
    EXPECT_TRUE(sm->luaScriptObj.valid());
    // Kept only to compare addresses and never dereferenced, as the instance is released when the
    // animator is disabled.
    const void* first = sm->luaScriptObj.pointer();
    EXPECT_TRUE(animator->Play("Run"));
    // The exit is reported inside Play, without a Tick, and info describes the state being left.
    EXPECT_THAT(Calls(), ElementsAre("exit Idle true layer 0 by anim"));
    animator->SetEnabled(false);
    EXPECT_FALSE(sm->luaScriptObj.valid());
    animator->SetEnabled(true);
    EXPECT_TRUE(sm->luaScriptObj.valid());
    // Enabling builds a new script instance, so fields a script has set on itself do not carry
    // over.
    EXPECT_NE(sm->luaScriptObj.pointer(), first);
}

}  // namespace
}  // namespace ardel
