// Frame tasks (coroutines owned by a component) on fixed 20 ms frames: the
// frame each wait resumes in, predicates and awaiting other tasks,
// cancellation, and a thousand tasks each resumed by its own wake.
// Resumptions are journalled as "<label>.<frame>".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/recorder.h"

namespace ardel::engine::testing {
namespace {

using ::testing::ElementsAre;

struct Owner : Component {};

class FrameTaskTest : public EngineTest {
public:
    FrameTaskTest() { owner = engine.CreateObject("owner")->AddComponent<Owner>(); }

    // Journals "<label>@<frame>" when it resumes.
    FrameTask Wait(std::string label, std::function<FrameTask()> body) {
        co_await body();
        Mark(label);
    }
    void Mark(const std::string& label) {
        TheJournal().Add(label, std::to_string(engine.time().frameCount));
    }
    Owner* owner;
};

FrameTask AfterSeconds(double s) { co_await wait::Seconds{s}; }
FrameTask AfterNextFrame() { co_await wait::NextFrame{}; }
FrameTask AfterEndOfFrame() { co_await wait::EndOfFrame{}; }

TEST_F(FrameTaskTest, EachWaitResumesAtItsFrame) {
    struct Case {
        const char* name;
        std::function<FrameTask()> wait;
        std::int64_t frame;  // frame in which the code after the wait runs
    };
    const Case cases[] = {
        {"seconds 0.04 at 20 ms a frame", [] { return AfterSeconds(0.04); }, 2},
        {"seconds 0.05 rounds up to a whole frame", [] { return AfterSeconds(0.05); }, 3},
        {"seconds 0 waits for a later frame", [] { return AfterSeconds(0); }, 1},
        {"next frame", [] { return AfterNextFrame(); }, 1},
        {"end of frame started outside a frame", [] { return AfterEndOfFrame(); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Take();
        std::int64_t base = engine.time().frameCount;
        owner->StartTask(Wait("t", c.wait));
        EXPECT_TRUE(Take().empty()) << "must not resume inside the start call";
        for (int i = 0; i < 5; ++i) engine.Tick();
        EXPECT_THAT(Take(), ElementsAre("t." + std::to_string(base + c.frame)));
    }
}

TEST_F(FrameTaskTest, StartRunsAtOnceUpToTheFirstWaitAndEndOfFrameFollowsGuiPass) {
    std::vector<std::string> order;
    engine.AddFrameHook(FramePhase::GUI, [&] { order.push_back("gui"); });
    struct Host : Component {
        std::function<void()> fn;
        void LateUpdate() override { fn(); }
    };
    auto* host = engine.CreateObject("host")->AddComponent<Host>();
    bool started = false;
    host->fn = [&] {
        if (started) return;
        started = true;
        host->StartTask([](std::vector<std::string>& out) -> FrameTask {
            out.push_back("before");
            co_await wait::EndOfFrame{};
            out.push_back("end-of-frame");
        }(order));
    };
    engine.Tick();
    EXPECT_THAT(order, ElementsAre("before", "gui", "end-of-frame"));
}

TEST_F(FrameTaskTest, PredicateAndAwaitingAnotherTask) {
    bool flag = false;
    auto inner = owner->StartTask([](bool& f) -> FrameTask { co_await wait::Until{[&f] { return f; }}; }(flag));
    owner->StartTask([](FrameTaskTest& t, TaskHandle other) -> FrameTask {
        co_await other;
        t.Mark("outer");
    }(*this, inner));
    engine.Tick();
    engine.Tick();
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(inner.running());
    flag = true;
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("outer.3"));
    EXPECT_FALSE(inner.running());
}

TEST_F(FrameTaskTest, NestedTaskRunsUnderTheSameOwner) {
    owner->StartTask([](FrameTaskTest& t) -> FrameTask {
        co_await [](FrameTaskTest& tt) -> FrameTask {
            co_await wait::NextFrame{};
            tt.Mark("inner");
        }(t);
        t.Mark("outer");
    }(*this));
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("inner.1", "outer.1"));
}

TEST_F(FrameTaskTest, CancellationNeverRunsTheCodeAfterTheWait) {
    struct Case {
        const char* name;
        std::function<void(FrameTaskTest&, Recorder*)> stop;
        bool stops;
    };
    const Case cases[] = {
        {"stop by name", [](FrameTaskTest&, Recorder* r) { r->StopTask("job"); }, true},
        {"stop all", [](FrameTaskTest&, Recorder* r) { r->StopAllTasks(); }, true},
        {"deactivate the object", [](FrameTaskTest&, Recorder* r) { r->sceneObject()->SetActive(false); }, true},
        {"deactivate an ancestor",
         [](FrameTaskTest& t, Recorder* r) {
             auto* parent = t.engine.CreateObject("parent");
             r->sceneObject()->SetParent(parent);
             parent->SetActive(false);
         },
         true},
        {"destroy the object", [](FrameTaskTest& t, Recorder* r) { t.engine.Destroy(r->sceneObject()); }, true},
        {"disable the behaviour keeps it", [](FrameTaskTest&, Recorder* r) { r->SetEnabled(false); }, false},
        {"another name keeps it", [](FrameTaskTest&, Recorder* r) { r->StopTask("other"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* r = AddRecorder(engine.CreateObject("worker"), "w");
        auto task = r->StartTask(Wait("after", [] { return AfterSeconds(0.07); }), "job");
        engine.Tick();
        c.stop(*this, r);
        Take();
        for (int i = 0; i < 4; ++i) engine.Tick();
        auto lines = Take();
        bool resumed = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                           return l.rfind("after.", 0) == 0;
                       }) != lines.end();
        EXPECT_EQ(resumed, !c.stops);
        EXPECT_FALSE(task.running());
        engine.DestroyImmediate(engine.Find("worker") ? engine.Find("worker") : nullptr);
        if (auto* parent = engine.Find("parent")) engine.DestroyImmediate(parent);
    }
    EXPECT_EQ(engine.taskCount(), 0u);
}

// Each task hands its own state to what it awaits: with many tasks alive at
// once, a wake or a finished task must resume exactly the task that waits on it.
TEST_F(FrameTaskTest, ManyConcurrentTasksEachResumeTheirOwnWaiter) {
    constexpr int kTasks = 1000;
    std::vector<ExternalWait> wakes(kTasks);
    std::vector<int> woken;
    std::vector<TaskHandle> workers;
    for (int i = 0; i < kTasks; ++i) {
        workers.push_back(owner->StartTask([](ExternalWait& wake, std::vector<int>& log, int index) -> FrameTask {
            co_await wake;
            log.push_back(index);
            co_await wait::NextFrame{};
        }(wakes[i], woken, i)));
    }
    std::vector<std::int64_t> finishedAt(kTasks, -1);
    std::vector<TaskHandle> waiters;
    for (int i = 0; i < kTasks; ++i) {
        waiters.push_back(owner->StartTask([](FrameTaskTest& t, TaskHandle worker, std::int64_t& at) -> FrameTask {
            co_await worker;
            at = t.engine.time().frameCount;
        }(*this, workers[i], finishedAt[i])));
    }
    for (int i = kTasks - 1; i >= 0; --i) {
        ASSERT_TRUE(wakes[i].waiting());
        wakes[i].Wake();
        wakes[i].Wake();  // a second wake finds nothing waiting
    }
    std::vector<int> expected;
    for (int i = kTasks - 1; i >= 0; --i) expected.push_back(i);
    EXPECT_EQ(woken, expected);
    for (int i = 0; i < kTasks; i += 2) owner->StopTask(waiters[i]);
    engine.Tick();
    for (int i = 0; i < kTasks; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(finishedAt[i], i % 2 == 0 ? -1 : 1);
    }
    EXPECT_EQ(engine.taskCount(), 0u);
}

TEST_F(FrameTaskTest, StartingOnAnInactiveObjectFails) {
    owner->sceneObject()->SetActive(false);
    EXPECT_THROW(owner->StartTask(AfterNextFrame()), std::logic_error);
}

TEST_F(FrameTaskTest, TaskStoppingItsOwnObjectEndsCleanly) {
    owner->StartTask([](Owner* r) -> FrameTask {
        co_await wait::NextFrame{};
        r->sceneObject()->SetActive(false);  // stops this very task while it runs
        co_await wait::NextFrame{};
        ADD_FAILURE() << "ran after its object was deactivated";
    }(owner));
    for (int i = 0; i < 3; ++i) engine.Tick();
    EXPECT_EQ(engine.taskCount(), 0u);
}

}  // namespace
}  // namespace ardel::engine::testing
