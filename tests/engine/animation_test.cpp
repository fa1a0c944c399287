// Animation on an engine of fixed 20 ms frames (EngineTest): a looping clip's
// time stays in [0, length) whatever its length and speed.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animation.h"
#include "tests/engine/recorder.h"

namespace ardel::engine::testing {
namespace {

// A looping clip wraps its time into [0, length) in one step, whatever the
// length: a tiny one once took the frame for ever (the fuzzer found it).
TEST_F(EngineTest, LoopingClipsWrapTheirTimeInOneStep) {
    struct Case {
        float length;
        float speed;
    };
    const Case cases[] = {{1e-30f, 1.0f}, {1e-6f, 1e6f}, {0.5f, 3.0f}, {0.015f, 1.0f}};
    auto* obj = engine.CreateObject("animated");
    auto* ani = obj->AddComponent<Animation>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ani->AddClip("loop", c.length, true);
        ASSERT_TRUE(ani->Play("loop"));
        ani->GetState("loop")->speed = c.speed;
        engine.Tick();
        engine.Tick();
        const AnimationState* s = ani->GetState("loop");
        EXPECT_TRUE(s->enabled);
        EXPECT_GE(s->time, 0.0f);
        EXPECT_LT(s->time, c.length);
    }
}

}  // namespace
}  // namespace ardel::engine::testing
