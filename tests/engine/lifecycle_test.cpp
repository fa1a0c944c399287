// The component lifecycle: a table of small trees, each with one action and
// the exact calls it must give (journalled by Recorder components), then the
// frame order on fixed 20 ms frames, deferred and immediate destruction, an
// exception in a callback, and lookups by path and name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/recorder.h"

namespace ardel::engine::testing {
namespace {

using ::testing::ElementsAre;
using Lines = std::vector<std::string>;

// Each case builds a small tree, does one thing, and expects the exact calls.
struct LifecycleCase {
    const char* name;
    std::function<void(EngineTest&, Engine&)> act;
    Lines expected;
};

class LifecycleTable : public EngineTest, public ::testing::WithParamInterface<LifecycleCase> {};

TEST_P(LifecycleTable, CallsInOrder) {
    GetParam().act(*this, engine);
    EXPECT_EQ(Take(), GetParam().expected);
}

SceneObject* TreeWithTwo(EngineTest& fx, Engine& eng, bool active) {
    auto* parent = eng.CreateObject("parent");
    parent->SetActive(active);
    auto* child = eng.CreateObject("child", parent);
    fx.AddRecorder(parent, "p");
    fx.AddRecorder(child, "c");
    return parent;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, LifecycleTable,
    ::testing::Values(
        LifecycleCase{"AddToActiveObject",
                      [](EngineTest& fx, Engine& eng) { fx.AddRecorder(eng.CreateObject("a"), "a"); },
                      {"a.Awake", "a.OnEnable"}},
        LifecycleCase{"AddToInactiveObjectWaits",
                      [](EngineTest& fx, Engine& eng) {
                          auto* o = eng.CreateObject("a");
                          o->SetActive(false);
                          fx.AddRecorder(o, "a");
                      },
                      {}},
        LifecycleCase{"ActivationRunsAwakeThenOnEnableParentFirst",
                      [](EngineTest& fx, Engine& eng) {
                          auto* p = TreeWithTwo(fx, eng, false);
                          p->SetActive(true);
                      },
                      {"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}},
        LifecycleCase{"DeactivationDisablesTheSubtree",
                      [](EngineTest& fx, Engine& eng) {
                          auto* p = TreeWithTwo(fx, eng, true);
                          fx.Take();
                          p->SetActive(false);
                      },
                      {"p.OnDisable", "c.OnDisable"}},
        LifecycleCase{"ChildOfInactiveParentStaysAsleep",
                      [](EngineTest& fx, Engine& eng) {
                          auto* p = TreeWithTwo(fx, eng, true);
                          auto* c = p->GetChild(0);
                          c->SetActive(false);
                          p->SetActive(false);
                          fx.Take();
                          p->SetActive(true);
                      },
                      {"p.OnEnable"}},
        LifecycleCase{"DisabledBehaviourAwakesButIsNotEnabled",
                      [](EngineTest& fx, Engine& eng) {
                          auto* o = eng.CreateObject("a");
                          o->SetActive(false);
                          auto* r = fx.AddRecorder(o, "a");
                          r->SetEnabled(false);
                          o->SetActive(true);
                          r->SetEnabled(true);
                          r->SetEnabled(false);
                      },
                      {"a.Awake", "a.OnEnable", "a.OnDisable"}},
        LifecycleCase{"DestroyImmediateDisablesThenDestroysParentFirst",
                      [](EngineTest& fx, Engine& eng) {
                          auto* p = TreeWithTwo(fx, eng, true);
                          fx.Take();
                          eng.DestroyImmediate(p);
                      },
                      {"p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}},
        LifecycleCase{"DestroyOfNeverAwokenObjectSkipsOnDestroy",
                      [](EngineTest& fx, Engine& eng) {
                          auto* p = TreeWithTwo(fx, eng, false);
                          eng.DestroyImmediate(p);
                      },
                      {}},
        LifecycleCase{"DestroyingDisabledComponentSkipsOnDisable",
                      [](EngineTest& fx, Engine& eng) {
                          auto* r = fx.AddRecorder(eng.CreateObject("a"), "a");
                          r->SetEnabled(false);
                          fx.Take();
                          eng.DestroyImmediate(r);
                      },
                      {"a.OnDestroy"}},
        LifecycleCase{"PauseReachesOnlyLiveComponents",
                      [](EngineTest& fx, Engine& eng) {
                          fx.AddRecorder(eng.CreateObject("a"), "a");
                          fx.AddRecorder(eng.CreateObject("b"), "b")->SetEnabled(false);
                          fx.Take();
                          eng.SetApplicationPaused(true);
                          eng.SetApplicationPaused(false);
                      },
                      {"a.Pause", "a.Resume"}},
        LifecycleCase{"ReparentUnderInactiveObjectDisables",
                      [](EngineTest& fx, Engine& eng) {
                          auto* a = eng.CreateObject("a");
                          auto* hidden = eng.CreateObject("hidden");
                          hidden->SetActive(false);
                          fx.AddRecorder(a, "a");
                          fx.Take();
                          a->SetParent(hidden);
                      },
                      {"a.OnDisable"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(EngineTest, FrameOrderStartBeforeFirstUpdateAndFixedStepsBeforeUpdate) {
    auto* r = AddRecorder(engine.CreateObject("a"), "a", true);
    (void)r;
    Take();
    engine.Tick();  // 20 ms: one fixed step
    EXPECT_THAT(Take(), ElementsAre("a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"));
    engine.SetClock(std::make_unique<FixedClock>(0.05));
    engine.Tick();  // 50 ms: two more fixed steps (60 ms of game time in all)
    EXPECT_THAT(Take(), ElementsAre("a.FixedUpdate", "a.FixedUpdate", "a.Update", "a.LateUpdate"));
}

TEST_F(EngineTest, ComponentAddedDuringUpdateStartsNextFrame) {
    bool added = false;
    struct Spawner : Component {
        std::function<void()> fn;
        void Update() override { fn(); }
    };
    auto* spawner = engine.CreateObject("spawner")->AddComponent<Spawner>();
    spawner->fn = [&] {
        if (added) return;
        added = true;
        AddRecorder(engine.CreateObject("late"), "late", true);
    };
    Take();
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("late.Awake", "late.OnEnable"));
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("late.Start", "late.FixedUpdate", "late.Update", "late.LateUpdate"));
}

TEST_F(EngineTest, UpdateRunsInCreationOrderAndSkipsDisabledAndInactive) {
    auto* a = AddRecorder(engine.CreateObject("a"), "a", true);
    auto* b = AddRecorder(engine.CreateObject("b"), "b", true);
    auto* c = AddRecorder(engine.CreateObject("c"), "c", true);
    engine.Tick();
    Take();
    b->SetEnabled(false);
    c->sceneObject()->SetActive(false);
    Take();
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("a.FixedUpdate", "a.Update", "a.LateUpdate"));
    (void)a;
}

TEST_F(EngineTest, DeferredDestroyHappensAtEndOfFrameAndIsFoundUntilThen) {
    auto* obj = engine.CreateObject("doomed");
    AddRecorder(obj, "d", true);
    AddRecorder(engine.CreateObject("other"), "o", true);
    engine.Tick();
    Take();
    Handle<SceneObject> handle(obj);
    engine.Destroy(obj);
    EXPECT_TRUE(handle);
    EXPECT_EQ(engine.Find("doomed"), obj);
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("d.FixedUpdate", "o.FixedUpdate", "d.Update", "o.Update", "d.LateUpdate",
                                    "o.LateUpdate", "d.OnDisable", "d.OnDestroy"));
    EXPECT_FALSE(handle);
    EXPECT_EQ(engine.Find("doomed"), nullptr);
}

TEST_F(EngineTest, DestroyImmediateFromOwnCallbackIsSafe) {
    auto* obj = engine.CreateObject("self");
    auto* r = AddRecorder(obj, "s", true);
    r->hook = [&](Recorder& self, const std::string& what) {
        if (what == "Update") self.engine().DestroyImmediate(self.sceneObject());
    };
    Handle<SceneObject> handle(obj);
    Take();
    engine.Tick();
    EXPECT_FALSE(handle);
    EXPECT_THAT(Take(), ElementsAre("s.Start", "s.FixedUpdate", "s.Update", "s.OnDisable", "s.OnDestroy"));
    engine.Tick();
    EXPECT_TRUE(Take().empty());
}

TEST_F(EngineTest, ExceptionInCallbackIsLoggedAndFrameGoesOn) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    engine.CreateObject("t")->AddComponent<Thrower>();
    AddRecorder(engine.CreateObject("after"), "after", true);
    std::vector<LogEntry> logged;
    auto id = Log::AddListener([&](const LogEntry& e) { logged.push_back(e); });
    Log::SetSink([](const LogEntry&) {});
    engine.Tick();
    Log::SetSink(nullptr);
    Log::RemoveListener(id);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].type, LogType::Exception);
    EXPECT_EQ(logged[0].condition, "boom");
    EXPECT_THAT(Take(), ::testing::Contains("after.Update"));
}

TEST_F(EngineTest, LookupsByPathAndName) {
    auto* root = engine.CreateObject("Ardel");
    auto* a = engine.CreateObject("a", root);
    auto* b = engine.CreateObject("b", a);
    auto* hidden = engine.CreateObject("hidden", root);
    hidden->SetActive(false);
    EXPECT_EQ(root->Find("a/b"), b);
    EXPECT_EQ(root->Find("a"), a);
    EXPECT_EQ(root->Find("b"), nullptr);  // only direct children without a path
    EXPECT_EQ(root->Find("hidden"), hidden);
    EXPECT_EQ(engine.Find("b"), b);
    EXPECT_EQ(engine.Find("Ardel/a/b"), b);
    EXPECT_EQ(engine.Find("hidden"), nullptr);  // the global find sees only active objects
    EXPECT_EQ(b->path(), "Ardel/a/b");
    EXPECT_THROW(root->SetParent(b), std::invalid_argument);
}

}  // namespace
}  // namespace ardel::engine::testing
