// The tween runner against fixed frame steps of 0.125 s (exact in binary):
// easing values, first-step and delay timing, loops, kill and complete,
// callback order, update types, targets that go away, take-over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween_runner.h"

namespace ardel::engine::tween {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Durations in these tests are mostly multiples of this step, so a tween of 0.5 s ends exactly on
// its fourth frame and one of 0.25 s on its second. Changing the step breaks nearly every expected
// list below.
constexpr double kStep = 0.125;

// Drives one engine by hand: a tween moves only when a test calls Tick, Sample or ManualUpdate, or
// a method that shows a state at once, such as Goto or Complete. Tweens made by ValueTo all write
// to the same `value`, so a test that makes several in turn lets the earlier ones end first and
// then resets it.
class TweenTest : public ::testing::Test {
public:
    TweenTest() {
        // Members are initialised before this body runs, so `logs` already exists when the
        // listener can first be called.
        logId = Log::AddListener([this](const LogEntry& e) { logs.push_back(e.condition); });
    }
    // The listener holds `this`, and `logs` is destroyed before `engine`, so it has to be gone
    // before the members are.
    ~TweenTest() override { Log::RemoveListener(logId); }

    // A float tween of `value` from its current value to `end`.
    std::shared_ptr<TweenerCore> ValueTo(float end, float duration) {
        auto t = runner.To(
            1, [this] { return TweenerCore::Value{value, 0, 0, 0}; }, [this](const TweenerCore::Value& v) { value = v[0]; },
            {end, 0, 0, 0}, duration);
        // With a linear ease, a frame adds end * 0.125 / duration: 2.5 for an end of 10 over 0.5
        // s, 1.25 over 1 s.
        t->SetEase(Ease::Linear);
        return t;
    }
    // Records `value` after each tick, so the first entry is one step in and the starting value is
    // not in the list.
    std::vector<float> Sample(int frames) {
        std::vector<float> out;
        for (int i = 0; i < frames; ++i) {
            engine.Tick();
            out.push_back(value);
        }
        return out;
    }
    void Journal(Tween& t) {
        t.OnPlay([this] { calls.push_back("play"); })
            .OnStart([this] { calls.push_back("start"); })
            .OnUpdate([this] { calls.push_back("update"); })
            .OnStepComplete([this] { calls.push_back("step"); })
            .OnComplete([this] { calls.push_back("complete"); })
            .OnPause([this] { calls.push_back("pause"); })
            .OnKill([this] { calls.push_back("kill"); });
    }

    Engine engine{std::make_unique<FixedClock>(kStep)};
    // Bound from `engine`, so it must stay declared after it.
    TweenRunner& runner = TweenRunner::Of(engine);
    float value = 0;
    std::vector<std::string> calls;
    std::vector<std::string> logs;
    std::uint64_t logId = 0;
};

TEST(EaseTest, StandardCurvesAtKnownPoints) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // Worked by hand from the usual formulas. InOutQuad at 0.25 is 2 * 0.25^2 = 0.125, and at 0.75
    // its mirror, 1 - 0.125 = 0.875. InExpo at 0.5 is 2^-5 = 0.03125. The Back curves leave the
    // 0..1 range on purpose, so results must not be clamped.
    const Case cases[] = {
        {Ease::Linear, 0.5f, 0.5f},         {Ease::InQuad, 0.5f, 0.25f},       {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},   {Ease::InOutQuad, 0.75f, 0.875f},  {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},     {Ease::InQuart, 0.5f, 0.0625f},    {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InSine, 0.5f, 0.2928932f},   {Ease::OutSine, 0.5f, 0.7071068f}, {Ease::InOutSine, 0.25f, 0.1464466f},
        {Ease::InExpo, 0.5f, 0.03125f},     {Ease::OutExpo, 0.5f, 0.96875f},   {Ease::InCirc, 0.5f, 0.1339746f},
        {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InBounce, 0.5f, 0.234375f}, {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << EaseName(c.ease);
    }
    // Elastic with amplitude 1 and period 0.3: 1 + 2^-5 * sin((0.5 - 0.075) * 2pi / 0.3).
    EXPECT_NEAR(Evaluate(Ease::OutElastic, 0.5f, 1.0f, 0.3f), 1.015625f, 1e-5f);
    // The mirror of the case above: 1 - 1.015625 = -0.015625.
    EXPECT_NEAR(Evaluate(Ease::InElastic, 0.5f, 1.0f, 0.3f), -0.015625f, 1e-5f);
    // Every standard curve starts at 0 and ends at 1.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(kLastStandardEase); ++e) {
        // The tolerance is tighter than the 2^-10 (about 0.001) that the plain InExpo formula
        // gives at 0, so such curves need their ends set exactly.
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 0), 0, 1e-5f) << EaseName(static_cast<Ease>(e));
        EXPECT_NEAR(Evaluate(static_cast<Ease>(e), 1), 1, 1e-5f) << EaseName(static_cast<Ease>(e));
    }
}

TEST(EaseTest, StopMotionHoldsEachValueForAFrameOfItsRate) {
    auto curve = EaseFactory::StopMotion(4, Ease::Linear);
    // At 4 frames a second a frame lasts 0.25 s and time is rounded down to its start: 0.2 s is in
    // frame 0, 0.3 s in frame 1 (0.25), 0.99 s in frame 3 (0.75). Only the full duration gives 1.
    EXPECT_FLOAT_EQ(curve(0.2f, 1), 0.0f);
    EXPECT_FLOAT_EQ(curve(0.3f, 1), 0.25f);
    EXPECT_FLOAT_EQ(curve(0.99f, 1), 0.75f);
    EXPECT_FLOAT_EQ(curve(1.0f, 1), 1.0f);
    // A rate of 0 has no frame length, and is refused when the curve is made, not when it is first
    // evaluated.
    EXPECT_THROW(EaseFactory::StopMotion(0), std::invalid_argument);
}

TEST_F(TweenTest, ValueTweenStepsWithTheFrameClockAndRunsCallbacksInOrder) {
    auto t = ValueTo(10, 0.5f);
    Journal(*t);
    EXPECT_THAT(Sample(4), ElementsAre(2.5f, 5.0f, 7.5f, 10.0f));
    // The first frame runs play, start and update together. The last one runs update, step and
    // complete before the automatic kill.
    EXPECT_THAT(calls, ElementsAre("play", "start", "update", "update", "update", "update", "step", "complete", "kill"));
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(runner.TotalActiveTweens(), 0);
}

TEST_F(TweenTest, ATweenMadeDuringAFrameTakesItsFirstStepInTheNextOne) {
    std::shared_ptr<TweenerCore> t;
    auto hook = engine.AddFrameHook(FramePhase::Input, [&] {
        // The hook runs on each tick, so without this check the second frame would replace the
        // tween under test.
        if (!t) t = ValueTo(10, 0.5f);
    });
    engine.Tick();
    EXPECT_EQ(value, 0.0f);
    engine.Tick();
    EXPECT_EQ(value, 2.5f);
    // The hook refers to the local `t`, while the engine lives on in the fixture until after the
    // test body.
    engine.RemoveFrameHook(hook);
}

TEST_F(TweenTest, DelayPassesBeforeTheStart) {
    auto t = ValueTo(10, 0.5f);
    t->SetDelay(0.25f);
    Journal(*t);
    engine.Tick();
    EXPECT_THAT(calls, ElementsAre("play"));
    EXPECT_EQ(value, 0.0f);
    engine.Tick();  // the delay ends exactly here: the tween starts at 0
    EXPECT_THAT(calls, ElementsAre("play", "start", "update"));
    // Six frames in all: two of delay and four of movement, with no time lost or gained where they
    // meet.
    EXPECT_THAT(Sample(4), ElementsAre(2.5f, 5.0f, 7.5f, 10.0f));
}

TEST_F(TweenTest, LoopTypes) {
    struct Case {
        LoopType type;
        std::vector<float> values;
    };
    // At 0.5 s the first loop ends exactly on a frame. Restart already shows the start of the next
    // loop there (0, not 10), while the very last loop stays at its end. Yoyo shows 10 from either
    // side of the turn. Incremental starts its second loop from 10 and so ends at 20.
    const Case cases[] = {
        {LoopType::Restart, {2.5f, 5, 7.5f, 0, 2.5f, 5, 7.5f, 10}},
        {LoopType::Yoyo, {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0}},
        {LoopType::Incremental, {2.5f, 5, 7.5f, 10, 12.5f, 15, 17.5f, 20}},
    };
    for (const auto& c : cases) {
        // The previous case left `value` at 10, 0 or 20, and the tween takes its start from it.
        value = 0;
        calls.clear();
        auto t = ValueTo(10, 0.5f);
        t->SetLoops(2, c.type);
        Journal(*t);
        EXPECT_THAT(Sample(8), ElementsAreArray(c.values)) << static_cast<int>(c.type);
        // The last loop counts as a step too, so two loops give two steps but one complete.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "step"), 2);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "complete"), 1);
        EXPECT_FALSE(t->IsActive());
    }
}

TEST_F(TweenTest, EndlessLoopsRunOnAndOnlyKillEndsThem) {
    auto t = ValueTo(10, 0.25f);
    t->SetLoops(-1, LoopType::Yoyo);
    Journal(*t);
    EXPECT_THAT(Sample(6), ElementsAre(5.0f, 10.0f, 5.0f, 0.0f, 5.0f, 10.0f));
    t->Complete();  // nothing to complete
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_TRUE(std::isinf(t->Duration()));
    // Six frames are 0.75 s, or three loops of 0.25 s: up to 10, down to 0, up to 10 again. That
    // is why the kill below leaves 10.
    EXPECT_EQ(t->CompletedLoops(), 3);
    t->Kill(true);  // no end to go to: killed where it is
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "complete"), 0);
    EXPECT_EQ(calls.back(), "kill");
}

TEST_F(TweenTest, KillAndComplete) {
    // Kill(true) shows the end and runs OnComplete before OnKill; Kill() neither.
    auto a = ValueTo(10, 1);
    Journal(*a);
    engine.Tick();
    a->Kill(true);
    EXPECT_EQ(value, 10.0f);
    // The second update comes from the jump to the end, not from a tick.
    EXPECT_THAT(calls, ElementsAre("play", "start", "update", "update", "step", "complete", "kill"));

    value = 0;
    calls.clear();
    auto b = ValueTo(10, 1);
    Journal(*b);
    engine.Tick();
    b->Kill();
    // One more frame shows that the killed tween no longer writes: `value` stays at its one step
    // of 1.25.
    engine.Tick();
    EXPECT_EQ(value, 1.25f);
    EXPECT_THAT(calls, ElementsAre("play", "start", "update", "kill"));

    // Complete on a tween kept alive: at its end, paused, Play does nothing, Restart plays again.
    value = 0;
    auto c = ValueTo(10, 1);
    c->SetAutoKill(false);
    engine.Tick();
    c->Complete();
    EXPECT_EQ(value, 10.0f);
    EXPECT_TRUE(c->IsActive());
    EXPECT_TRUE(c->IsComplete());
    c->Play();
    EXPECT_FALSE(c->IsPlaying());
    c->Restart();
    // Restart shows the start at once, before any tick, and leaves the tween playing.
    EXPECT_EQ(value, 0.0f);
    engine.Tick();
    EXPECT_EQ(value, 1.25f);
}

TEST_F(TweenTest, PauseStopsTheClockAndPlayResumesIt) {
    auto t = ValueTo(10, 1);
    Journal(*t);
    engine.Tick();
    t->Pause();
    EXPECT_THAT(Sample(2), ElementsAre(1.25f, 1.25f));
    t->Play();
    // The next value is 2.5, not 5: the two paused frames are not made up for. In the journal play
    // runs a second time, but start does not.
    EXPECT_THAT(Sample(1), ElementsAre(2.5f));
    EXPECT_THAT(calls, ElementsAre("play", "start", "update", "pause", "play", "update"));
}

TEST_F(TweenTest, GotoAndRewindShowAStateWithoutCallbacks) {
    auto t = ValueTo(10, 1);
    t->SetAutoKill(false);
    Journal(*t);
    t->Goto(0.5f);
    EXPECT_EQ(value, 5.0f);
    EXPECT_FALSE(t->IsPlaying());
    t->Rewind();
    EXPECT_EQ(value, 0.0f);
    // Goto has to start a tween that has never ticked, so OnStart does run. The jumps themselves
    // bring no play, update or pause.
    EXPECT_THAT(calls, ElementsAre("start"));
}

TEST_F(TweenTest, UpdateTypesAndTimeScale) {
    engine.SetTimeScale(0);
    float normal = 0, independent = 0, manual = 0, fixed = 0;
    // The tweens write through references to this test's locals, so the engine must not tick once
    // they are out of scope.
    auto make = [&](float& v) {
        auto t = runner.To(
            1, [&v] { return TweenerCore::Value{v, 0, 0, 0}; }, [&v](const TweenerCore::Value& x) { v = x[0]; },
            {1, 0, 0, 0}, 1);
        t->SetEase(Ease::Linear);
        return t;
    };
    make(normal);
    make(independent)->SetUpdate(UpdateType::Normal, true);
    make(manual)->SetUpdate(UpdateType::Manual);
    make(fixed)->SetUpdate(UpdateType::Fixed, true);
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(normal, 0.0f);          // game time stands still
    EXPECT_EQ(independent, 0.25f);    // real time goes on
    EXPECT_EQ(manual, 0.0f);
    engine.SetTimeScale(1);
    engine.Tick();
    EXPECT_EQ(normal, 0.125f);
    // One frame of 0.125 s holds six steps of 0.02 s, with 0.005 s left over. The two frames at
    // time scale 0 brought no fixed steps, although this tween was set to be independent of the
    // scale. 0.02 is not exact in binary, hence the tolerance.
    EXPECT_NEAR(fixed, 0.12f, 1e-5f);  // six fixed steps of 0.02 s so far
    // Engine ticks leave a Manual tween alone; only this call moves it, by half of its 1 s.
    runner.ManualUpdate(0.5, 0.5);
    EXPECT_EQ(manual, 0.5f);
}

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedIsKilledWithoutTouchingIt) {
    auto* obj = engine.CreateObject("box");
    auto t = Scale(obj->transform(), {2, 2, 2}, 1);
    Journal(*t);
    engine.Tick();
    EXPECT_EQ(runner.TotalActiveTweens(), 1);
    engine.DestroyImmediate(obj);
    // The kill is checked only after another tick. OnKill still runs although the target is gone,
    // and a log entry gives the reason.
    engine.Tick();
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(calls.back(), "kill");
    EXPECT_THAT(logs, ::testing::Contains(::testing::HasSubstr("target was destroyed")));
}

TEST_F(TweenTest, ByTargetAndByIdAndTakeOver) {
    auto* a = engine.CreateObject("a");
    auto* b = engine.CreateObject("b");
    auto first = Scale(a->transform(), {2, 2, 2}, 1);
    // The returned pointer is dropped; the runner keeps the tween alive, and it is counted below.
    LocalMove(a->transform(), {5, 0, 0}, 1);
    Scale(b->transform(), {3, 3, 3}, 1)->SetId(std::string("b-scale"));
    EXPECT_TRUE(runner.IsTweening(static_cast<std::int64_t>(a->transform().instance_id()), {}));
    // With 0 as the target, the id alone picks the tween. The result is the number of tweens
    // paused.
    EXPECT_EQ(runner.Pause(0, std::string("b-scale")), 1);
    engine.Tick();
    EXPECT_EQ(b->transform().localScale().x, 1.0f);
    // A newer tween of a's scale takes it over when it starts; the move goes on.
    auto second = Scale(a->transform(), {1, 1, 1}, 0.25f);
    second->SetEase(Ease::Linear);
    engine.Tick();
    EXPECT_FALSE(first->IsActive());
    // These are the move, the new scale and b's paused scale: a paused tween still counts as
    // active.
    EXPECT_EQ(runner.TotalActiveTweens(), 3);
    engine.Tick();
    EXPECT_FLOAT_EQ(a->transform().localScale().x, 1.0f);
    // The new scale ended in the frame before. If the old one were still running, this extra frame
    // would pull the scale towards 2 again.
    engine.Tick();
    EXPECT_FLOAT_EQ(a->transform().localScale().x, 1.0f);
    // Only the move is left on a, as the finished scale tween has killed itself. KillAll then
    // finds just b's paused one.
    EXPECT_EQ(runner.Kill(static_cast<std::int64_t>(a->transform().instance_id()), {}), 1);
    EXPECT_EQ(runner.KillAll(), 1);
    EXPECT_EQ(runner.TotalActiveTweens(), 0);
}

TEST_F(TweenTest, AFailingSetterIsReportedAndItsTweenKilled) {
    auto t = runner.To(
        1, [] { return TweenerCore::Value{}; }, [](const TweenerCore::Value&) { throw std::runtime_error("setter broke"); },
        {1, 0, 0, 0}, 1);
    // Made after the failing tween, to show that the exception does not cost other tweens their
    // step in the same frame.
    auto other = ValueTo(10, 1);
    engine.Tick();
    EXPECT_FALSE(t->IsActive());
    EXPECT_TRUE(other->IsActive());
    EXPECT_EQ(value, 1.25f);
    EXPECT_THAT(logs, ::testing::Contains(::testing::HasSubstr("setter broke")));
}

TEST_F(TweenTest, AFailingCallbackIsReportedAndTheTweenGoesOn) {
    auto t = ValueTo(10, 0.25f);
    t->OnUpdate([] { throw std::runtime_error("update broke"); });
    Journal(*t);
    // Journal registers an OnUpdate of its own, so the failing one is set again after it.
    t->OnUpdate([] { throw std::runtime_error("update broke"); });
    EXPECT_THAT(Sample(2), ElementsAre(5.0f, 10.0f));
    EXPECT_EQ(calls.back(), "kill");
    EXPECT_THAT(logs, ::testing::Contains(::testing::HasSubstr("update broke")));
}

TEST_F(TweenTest, RelativeFromSnappingAndAxisConstraint) {
    value = 3;
    auto rel = ValueTo(10, 0.25f);
    rel->SetRelative();
    Sample(2);
    // The relative end is added to the start: 3 + 10.
    EXPECT_EQ(value, 13.0f);

    value = 0;
    auto from = ValueTo(8, 0.25f);
    from->From();  // shows 8 at once and goes back to 0
    EXPECT_EQ(value, 8.0f);
    EXPECT_THAT(Sample(2), ElementsAre(4.0f, 0.0f));

    value = 0;
    auto snap = ValueTo(1, 1);
    snap->SetSnapping(true);
    // The unrounded values are 0.125, 0.25, 0.375, 0.5 and 0.625. The exact half goes up to 1, so
    // rounding to the nearest even number would fail here.
    EXPECT_THAT(Sample(5), ElementsAre(0.0f, 0.0f, 0.0f, 1.0f, 1.0f));

    auto* obj = engine.CreateObject("o");
    auto move = LocalMove(obj->transform(), {4, 4, 4}, 0.25f);
    move->SetAxisConstraint(AxisConstraint::Y);
    engine.Tick();
    engine.Tick();
    // The tween aims at 4 on every axis, but x and z keep the object's own values.
    EXPECT_EQ(obj->transform().localPosition(), (Vector3{0, 4, 0}));
}

TEST_F(TweenTest, FastRotationTurnsTheShortWay) {
    auto* obj = engine.CreateObject("o");
    obj->transform().SetLocalEulerAngles({0, 0, 350});
    // From 350 to 30 is +40 the short way and -320 the long way. Half of +40 gives 370, the same
    // angle as 10; the fmod below accepts either form.
    auto t = LocalRotate(obj->transform(), {0, 0, 30}, 0.5f);
    t->SetEase(Ease::Linear);
    engine.Tick();
    engine.Tick();  // half way through +40 degrees
    EXPECT_NEAR(std::fmod(obj->transform().localEulerAngles().z + 360.0f, 360.0f), 10.0f, 1e-3f);
}

TEST_F(TweenTest, PathAndTextTweens) {
    auto* obj = engine.CreateObject("o");
    // The path begins at the object's position, the origin, so its length is 10 + 10 = 20. Four of
    // eight frames cover 10 and reach the corner; six cover 15, half way up the second leg.
    auto path = Path(obj->transform(), {{10, 0, 0}, {10, 10, 0}}, 1);
    path->SetEase(Ease::Linear);
    for (int i = 0; i < 4; ++i) engine.Tick();
    EXPECT_EQ(obj->transform().position(), (Vector3{10, 0, 0}));  // half the length
    for (int i = 0; i < 2; ++i) engine.Tick();
    EXPECT_EQ(obj->transform().position(), (Vector3{10, 5, 0}));
    EXPECT_THROW(path->From(), std::logic_error);

    std::string shown = "ab";
    // The text has five code points in six bytes, as the accented letter takes two. Counting bytes
    // could cut that letter in half.
    auto text = runner.Add(std::make_shared<TextTweener>(
        runner, [&] { return shown; }, [&](const std::string& s) { shown = s; }, "h\xc3\xa9llo", 0.5f,
        ScrambleMode::None, "", nullptr));
    text->SetEase(Ease::Linear);
    engine.Tick();
    EXPECT_EQ(shown, "hb");  // 1.25 of 5 code points rounds to one; the old text fills the rest
    engine.Tick();
    // 2.5 code points round up to three, and the old text of two has nothing left to fill in.
    EXPECT_EQ(shown, "h\xc3\xa9l");
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(shown, "h\xc3\xa9llo");

    std::string scrambled;
    auto s = runner.Add(std::make_shared<TextTweener>(
        runner, [&] { return scrambled; }, [&](const std::string& v) { scrambled = v; }, "HELLO", 0.5f,
        ScrambleMode::Numerals, "", nullptr));
    s->SetEase(Ease::Linear);
    engine.Tick();
    // The scrambled text has its full length from the first frame: one real letter (1.25 rounded)
    // and four digits. The check is an ASSERT because the next line indexes the string.
    ASSERT_EQ(scrambled.size(), 5u);
    EXPECT_EQ(scrambled[0], 'H');
    EXPECT_TRUE(std::all_of(scrambled.begin() + 1, scrambled.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

TEST_F(TweenTest, DelayedCallAndAutoPlay) {
    int called = 0;
    runner.DelayedCall(0.25f, [&] { ++called; });
    engine.Tick();
    EXPECT_EQ(called, 0);
    engine.Tick();
    EXPECT_EQ(called, 1);
    engine.Tick();
    EXPECT_EQ(called, 1);

    // Under this setting a plain tween is made paused and waits for Play.
    runner.defaultAutoPlay = AutoPlay::AutoPlaySequences;
    auto t = ValueTo(10, 1);
    engine.Tick();
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_EQ(value, 0.0f);
    t->Play();
    engine.Tick();
    // The frame spent waiting does not count: one step after Play gives 1.25.
    EXPECT_EQ(value, 1.25f);
}

TEST_F(TweenTest, BadSettingsAreRefused) {
    auto t = ValueTo(1, 1);
    // A bad value is refused by the setter itself with invalid_argument, not later when the tween
    // runs.
    EXPECT_THROW(t->SetEase(static_cast<Ease>(999)), std::invalid_argument);
    EXPECT_THROW(t->SetDelay(-1), std::invalid_argument);
    EXPECT_THROW(t->SetLoops(2, static_cast<LoopType>(7)), std::invalid_argument);
    EXPECT_THROW(runner.To(1, nullptr, nullptr, {}, 1), std::invalid_argument);
    EXPECT_THROW(ValueTo(1, -1), std::invalid_argument);
    engine.Tick();
    // Here the value is fine but the moment is wrong: the tween has started. invalid_argument
    // derives from logic_error, so this check would accept either.
    EXPECT_THROW(t->SetRelative(), std::logic_error);
}

}  // namespace
}  // namespace ardel::engine::tween

namespace ardel::engine::tween {
namespace {

// A tween a script still holds outlives its engine: it answers questions
// and refuses nothing, but reaches no runner.
TEST(TweenLifetimeTest, ATweenOutlivingItsRunnerIsInert) {
    // Declared outside the block so that both outlive the engine and the runner destroyed at its
    // end.
    std::shared_ptr<TweenerCore> t;
    std::shared_ptr<Sequence> s;
    {
        Engine engine{std::make_unique<FixedClock>(0.125)};
        auto& runner = TweenRunner::Of(engine);
        // This local ends with the block too, so the calls made on `t` afterwards must not reach
        // its getter or setter.
        float v = 0;
        t = runner.To(1, [&v] { return TweenerCore::Value{v, 0, 0, 0}; }, [&v](const TweenerCore::Value& x) { v = x[0]; },
                      {1, 0, 0, 0}, 1);
        s = runner.MakeSequence();
        // Starts the tween, which matters for the refused Append at the end.
        engine.Tick();
    }
    EXPECT_EQ(t->runner(), nullptr);
    EXPECT_FALSE(t->IsActive());
    t->SetEase(Ease::Unset).SetEase(Ease::InQuad, 2.0f);
    t->Play();
    // Kill(true) would normally show the end value through the setter; without a runner it must do
    // nothing.
    t->Kill(true);
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_THROW(s->Append(t), std::logic_error);  // started and killed
}

}  // namespace
}  // namespace ardel::engine::tween
