// Sequences against fixed frame steps of 0.125 s: where append, join,
// insert, prepend and intervals put their items, when callbacks run, how
// restart and yoyo loops rewind or turn the timeline, nesting, and what a
// sequence refuses once it has started.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/scene/engine.h"
#include "engine/tween/tween_runner.h"

namespace ardel::engine::tween {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::Pointwise;

class SequenceTest : public ::testing::Test {
public:
    std::shared_ptr<TweenerCore> To(float& v, float end, float duration) {
        auto t = runner.To(
            1, [&v] { return TweenerCore::Value{v, 0, 0, 0}; }, [&v](const TweenerCore::Value& x) { v = x[0]; },
            {end, 0, 0, 0}, duration);
        t->SetEase(Ease::Linear);
        return t;
    }
    TweenCallback Note(const std::string& what) {
        return [this, what] { calls.push_back(what); };
    }
    std::vector<float> Sample(int frames, float& v) {
        std::vector<float> out;
        for (int i = 0; i < frames; ++i) {
            engine.Tick();
            out.push_back(v);
        }
        return out;
    }

    Engine engine{std::make_unique<FixedClock>(0.125)};
    TweenRunner& runner = TweenRunner::Of(engine);
    float x = 0, y = 0, z = 0;
    std::vector<std::string> calls;
};

TEST_F(SequenceTest, AppendJoinIntervalAndCallbacksOnOneTimeline) {
    auto s = runner.MakeSequence();
    s->Append(To(x, 10, 0.5f))
        .Join(To(y, 4, 0.25f))
        .AppendInterval(0.25f)
        .Append(To(x, 0, 0.5f))  // starts from where the first tween left x
        .InsertCallback(0.5f, Note("half"))
        .AppendCallback(Note("end"));
    s->OnComplete(Note("complete"));
    EXPECT_FLOAT_EQ(s->Duration(), 1.25f);
    EXPECT_EQ(runner.TotalActiveTweens(), 1);  // the children belong to the sequence

    std::vector<float> xs, ys;
    for (int i = 0; i < 10; ++i) {
        engine.Tick();
        xs.push_back(x);
        ys.push_back(y);
        if (i == 3) {
            EXPECT_THAT(calls, ElementsAre("half"));
        }
    }
    EXPECT_THAT(xs, Pointwise(FloatEq(), std::vector<float>{2.5f, 5, 7.5f, 10, 10, 10, 7.5f, 5, 2.5f, 0}));
    EXPECT_THAT(ys, ElementsAre(2, 4, 4, 4, 4, 4, 4, 4, 4, 4));
    EXPECT_THAT(calls, ElementsAre("half", "end", "complete"));
    EXPECT_FALSE(s->IsActive());
}

TEST_F(SequenceTest, PrependAndInsertPlaceItemsBeforeAndBeside) {
    auto s = runner.MakeSequence();
    s->Append(To(x, 10, 0.5f)).Prepend(To(y, 4, 0.25f)).PrependInterval(0.25f).Insert(0, To(z, 2, 0.25f));
    // z at 0..0.25, y at 0.25..0.5, x at 0.5..1.
    EXPECT_FLOAT_EQ(s->Duration(), 1.0f);
    engine.Tick();
    EXPECT_EQ(z, 1.0f);
    EXPECT_EQ(y, 0.0f);
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(y, 2.0f);
    EXPECT_EQ(x, 0.0f);
    EXPECT_THAT(Sample(5, x), ElementsAre(0, 2.5f, 5, 7.5f, 10));
    EXPECT_EQ(y, 4.0f);
    EXPECT_EQ(z, 2.0f);
}

TEST_F(SequenceTest, RestartLoopsRewindTheChildrenAndRunStartCallbacksAgain) {
    auto s = runner.MakeSequence();
    s->Append(To(x, 10, 0.25f)).AppendCallback(Note("end")).PrependCallback(Note("start"));
    s->SetLoops(2, LoopType::Restart).OnStepComplete(Note("step")).OnComplete(Note("complete"));
    EXPECT_THAT(Sample(4, x), ElementsAre(5, 0, 5, 10));
    EXPECT_THAT(calls, ElementsAre("start", "end", "start", "step", "end", "step", "complete"));
}

TEST_F(SequenceTest, YoyoLoopsPlayTheTimelineBackwards) {
    auto s = runner.MakeSequence();
    s->Append(To(x, 10, 0.25f)).AppendCallback(Note("end")).PrependCallback(Note("start"));
    s->SetLoops(2, LoopType::Yoyo);
    EXPECT_THAT(Sample(4, x), ElementsAre(5, 10, 5, 0));
    // Each callback once per pass over it, none twice at the turn.
    EXPECT_THAT(calls, ElementsAre("start", "end", "start"));
}

TEST_F(SequenceTest, NestedSequencesAndKillWithComplete) {
    auto inner = runner.MakeSequence();
    inner->Append(To(x, 10, 0.25f)).Append(To(y, 4, 0.25f));
    auto outer = runner.MakeSequence();
    outer->Append(inner).Append(To(z, 2, 0.25f)).SetAutoKill(false);
    EXPECT_FLOAT_EQ(outer->Duration(), 0.75f);
    float spare = 0;
    EXPECT_THROW(inner->Append(To(spare, 1, 1)), std::logic_error);  // built before it was added
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 0.0f);
    outer->Complete();
    EXPECT_EQ(y, 4.0f);
    EXPECT_EQ(z, 2.0f);
    EXPECT_TRUE(outer->IsComplete());
    // Restart shows every child's start again, last ones first.
    outer->Restart();
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 0.0f);
    EXPECT_THAT(Sample(6, y), ElementsAre(0, 0, 2, 4, 4, 4));
    EXPECT_EQ(z, 2.0f);

    float w = 0;
    auto k = runner.MakeSequence();
    auto child = To(w, 8, 1);
    k->Append(child).OnComplete(Note("complete")).OnKill(Note("kill"));
    engine.Tick();
    EXPECT_TRUE(child->IsActive());
    k->Kill(true);
    EXPECT_EQ(w, 8.0f);
    EXPECT_FALSE(child->IsActive());  // goes with its sequence
    EXPECT_THAT(calls, ElementsAre("complete", "kill"));
}

TEST_F(SequenceTest, TheSequenceEaseBendsItsWholeTimeline) {
    auto s = runner.MakeSequence();
    s->Append(To(x, 10, 1)).SetEase(Ease::InQuad);
    for (int i = 0; i < 4; ++i) engine.Tick();
    EXPECT_FLOAT_EQ(x, 2.5f);  // half the time, a quarter of the way
}

TEST_F(SequenceTest, WhatASequenceRefuses) {
    auto s = runner.MakeSequence();
    auto child = To(x, 1, 1);
    s->Append(child);
    EXPECT_THROW(child->Kill(), std::logic_error);
    EXPECT_THROW(child->Pause(), std::logic_error);
    EXPECT_THROW(child->SetLoops(3), std::logic_error);
    EXPECT_THROW(s->Append(child), std::logic_error);  // already in a sequence
    EXPECT_THROW(s->Append(s), std::invalid_argument);
    EXPECT_THROW(s->Append(nullptr), std::invalid_argument);

    auto started = To(y, 1, 1);
    engine.Tick();
    EXPECT_THROW(runner.MakeSequence()->Append(started), std::logic_error);
    EXPECT_THROW(s->Append(To(z, 1, 1)), std::logic_error);  // the sequence has started
    EXPECT_THROW(s->AppendInterval(1), std::logic_error);

    auto killed = To(z, 1, 1);
    killed->Kill();
    EXPECT_THROW(runner.MakeSequence()->Append(killed), std::logic_error);

    // A child that loops for ever runs one loop inside a sequence.
    std::vector<std::string> logs;
    auto id = Log::AddListener([&](const LogEntry& e) { logs.push_back(e.condition); });
    auto forever = To(z, 1, 1);
    forever->SetLoops(-1);
    auto s2 = runner.MakeSequence();
    s2->Append(forever);
    Log::RemoveListener(id);
    EXPECT_FLOAT_EQ(s2->Duration(), 1.0f);
    EXPECT_THAT(logs, ::testing::Contains(::testing::HasSubstr("loops for ever")));
}

}  // namespace
}  // namespace ardel::engine::tween
