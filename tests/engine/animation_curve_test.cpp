// Curves of keyframes: Hermite segments, steps, wrap modes, key edits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/anim/animation_curve.h"

namespace ardel::engine {
namespace {

// Each case runs through the one loop below, so a row needs only a curve, a time and the wanted
// value.
TEST(AnimationCurve, EvaluatesSegmentsAndWraps) {
    AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 10);
    // Flat tangents at both ends give 3t² - 2t³, so 0.25 yields 0.1875 - 0.03125 = 0.15625.
    AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    // An infinite outgoing tangent turns the segment into a step: 1 holds up to, but not
    // including, time 1.
    AnimationCurve step({{0, 1, 0, std::numeric_limits<float>::infinity()}, {1, 5, 0, 0}});
    AnimationCurve loop = AnimationCurve::Linear(0, 0, 1, 1);
    loop.postWrapMode = WrapMode::Loop;
    // Ping-pong mirrors every other pass: -1.75 lies as far out as 1.75, which folds back to 2 -
    // 1.75 = 0.25.
    loop.preWrapMode = WrapMode::PingPong;
    struct Case {
        const char* name;
        const AnimationCurve* curve;
        float t, want;
    } cases[] = {
        {"line middle", &line, 1, 5},       {"line quarter", &line, 0.5f, 2.5f},
        {"clamped after", &line, 3, 10},    {"clamped before", &line, -1, 0},
        {"ease quarter", &ease, 0.25f, 0.15625f}, {"ease middle", &ease, 0.5f, 0.5f},
        {"step holds", &step, 0.99f, 1},    {"step lands", &step, 1, 5},
        {"loop after", &loop, 1.25f, 0.25f}, {"ping-pong before", &loop, -0.25f, 0.25f},
        {"ping-pong far before", &loop, -1.75f, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve->Evaluate(c.t), c.want, 1e-5);
    }
    EXPECT_EQ(AnimationCurve().Evaluate(1), 0) << "an empty curve is 0";
    EXPECT_EQ(AnimationCurve({{3, 7, 0, 0}}).Evaluate(-100), 7) << "one key is a constant";
    EXPECT_EQ(line.Evaluate(std::nanf("")), 0);
}

TEST(AnimationCurve, KeysStayInTimeOrder) {
    AnimationCurve c;
    EXPECT_EQ(c.AddKey({2, 20, 0, 0}), 0);
    // AddKey returns the index where the key landed; time 1 goes before time 2, so this is 0
    // again.
    EXPECT_EQ(c.AddKey({1, 10, 0, 0}), 0);
    EXPECT_EQ(c.AddKey({3, 30, 0, 0}), 2);
    EXPECT_EQ(c.AddKey({2, 99, 0, 0}), -1) << "a key at an existing time is refused";
    EXPECT_EQ(c.AddKey({std::nanf(""), 0, 0, 0}), -1);
    ASSERT_EQ(c.keys().size(), 3u);
    // The refused key must not overwrite the value already stored at time 2.
    EXPECT_EQ(c.keys()[1].value, 20);
    c.RemoveKey(0);
    EXPECT_EQ(c.keys().front().time, 2);
    EXPECT_THROW(c.RemoveKey(5), std::out_of_range);
    // An infinite value is refused, although an infinite tangent is allowed.
    EXPECT_THROW(c.SetKeys({{0, std::numeric_limits<float>::infinity(), 0, 0}}), std::invalid_argument);
}

}  // namespace
}  // namespace ardel::engine
