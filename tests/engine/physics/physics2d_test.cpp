// 2D trigger colliders on fixed 20 ms steps: enter, stay and exit notices
// (journalled as "<object>.Enter(<other>)"), several steps in one long frame,
// the shapes, offsets, rotation and scale that decide an overlap, colliders
// leaving mid-overlap, handlers that throw or destroy, OverlapPoint, and
// colliders built from scene fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/engine_classes.h"
#include "engine/physics/collider2d.h"
#include "engine/physics/physics2d.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "tests/engine/recorder.h"

namespace ardel::engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Journals every trigger notice as "<object>.Enter(<other object>)".
class TriggerLog : public Component {
public:
    std::function<void(const std::string& what, Collider2D& other)> hook;
    void OnTriggerEnter2D(Collider2D& other) override { Note("Enter", other); }
    void OnTriggerStay2D(Collider2D& other) override { Note("Stay", other); }
    void OnTriggerExit2D(Collider2D& other) override { Note("Exit", other); }

private:
    // Writes the line before calling the hook, so a hook that throws or destroys an object doesn't
    // lose the notice that set it off.
    void Note(const std::string& what, Collider2D& other) {
        TheJournal().Add(sceneObject()->name(), what + "(" + other.sceneObject()->name() + ")");
        if (hook) hook(what, other);
    }
};

// Moves its object along x each fixed step.
class Mover : public Component {
public:
    float step = 0;
    // Runs before the overlap check of the same fixed step, so that step sees the new position.
    void FixedUpdate() override {
        Vector3 p = transform().localPosition();
        transform().SetLocalPosition({p.x + step, p.y, p.z});
    }
};

class Physics2DTest : public EngineTest {
public:
    Physics2DTest() { RegisterEngineClasses(); }

    // The position is local: under a parent it is scaled and moved with the parent's transform.
    SceneObject* Object(const std::string& name, Vector2 at, SceneObject* parent = nullptr) {
        SceneObject* obj = engine.CreateObject(name, parent);
        obj->transform().SetLocalPosition({at.x, at.y, 0});
        return obj;
    }
    // Size and trigger flag are set after the collider is added, which works because a step reads
    // the shape as it then stands. The object gets its own TriggerLog, so both sides of a pair can
    // be heard.
    BoxCollider2D* Box(const std::string& name, Vector2 at, Vector2 size, bool trigger, SceneObject* parent = nullptr) {
        SceneObject* obj = Object(name, at, parent);
        auto* box = obj->AddComponent<BoxCollider2D>();
        box->size = size;
        box->isTrigger = trigger;
        logs.push_back(obj->AddComponent<TriggerLog>());
        return box;
    }
    CircleCollider2D* Circle(const std::string& name, Vector2 at, float radius, bool trigger,
                             SceneObject* parent = nullptr) {
        SceneObject* obj = Object(name, at, parent);
        auto* circle = obj->AddComponent<CircleCollider2D>();
        circle->radius = radius;
        circle->isTrigger = trigger;
        logs.push_back(obj->AddComponent<TriggerLog>());
        return circle;
    }
    static void MoveTo(Component* c, float x) { c->transform().SetLocalPosition({x, 0, 0}); }
    Physics2D& physics() { return Physics2D::Of(engine); }

    // In creation order, so logs[0] belongs to the first collider made by Box or Circle. The
    // pointers aren't cleared when an object is destroyed and mustn't be used after that.
    std::vector<TriggerLog*> logs;
};

TEST_F(Physics2DTest, BoxMovedIntoThroughAndOutOfATriggerEntersOnceStaysEachStepAndExitsOnce) {
    // Frames of 20 ms are one fixed step each. The box at x overlaps the
    // trigger while |x| < 10: x = -7.5 .. 7.5 (steps 8..13).
    Box("trigger", {0, 0}, {10, 10}, true);
    auto* mover = Box("mover", {-31, 0}, {10, 10}, false);
    std::vector<std::vector<std::string>> perStep;
    for (int k = 0; k <= 16; ++k) {
        // Half widths of 5 and 5 put the limit at 10: k = 7 gives -10.5 (apart), k = 8 gives -7.5
        // (enter), k = 13 gives 7.5 (the last stay) and k = 14 gives 10.5 (exit). No step lands on
        // exactly 10, where the edges would just touch.
        MoveTo(mover, -31.5f + 3.0f * static_cast<float>(k));
        engine.Tick();
        perStep.push_back(Take());
    }
    for (int k = 0; k <= 16; ++k) {
        if (k < 8 || k > 14) {
            EXPECT_THAT(perStep[k], IsEmpty()) << "step " << k;
        } else if (k == 8) {
            EXPECT_THAT(perStep[k], ElementsAre("trigger.Enter(mover)", "mover.Enter(trigger)"));
        } else if (k < 14) {
            EXPECT_THAT(perStep[k], ElementsAre("trigger.Stay(mover)", "mover.Stay(trigger)")) << "step " << k;
        } else {
            EXPECT_THAT(perStep[k], ElementsAre("trigger.Exit(mover)", "mover.Exit(trigger)"));
        }
    }
    // The exit must also drop the pair, not just report it.
    EXPECT_EQ(physics().touchingCount(), 0u);
}

TEST_F(Physics2DTest, SeveralFixedStepsInOneLongFrameEachStepSeesItsOwnPositions) {
    // 200 ms frames: ten fixed steps each; the mover moves 3 per step, so it
    // enters at step 8, stays through 13 and exits at 14, across two frames.
    Box("trigger", {0, 0}, {10, 10}, true);
    auto* mover = Box("mover", {-31.5f, 0}, {10, 10}, false);
    mover->sceneObject()->AddComponent<Mover>()->step = 3;
    static_cast<FixedClock&>(engine.clock()).set_frame_time(0.2);
    engine.Tick();
    // After step n the mover is at -31.5 + 3n, the same path as in the test above. Steps 1 to 10
    // end at x = -1.5, so this frame has the enter of step 8 and the stays of 9 and 10; steps 11
    // to 20 fall in the next.
    EXPECT_THAT(Take(), ElementsAre("trigger.Enter(mover)", "mover.Enter(trigger)", "trigger.Stay(mover)",
                                    "mover.Stay(trigger)", "trigger.Stay(mover)", "mover.Stay(trigger)"));
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("trigger.Stay(mover)", "mover.Stay(trigger)", "trigger.Stay(mover)",
                                    "mover.Stay(trigger)", "trigger.Stay(mover)", "mover.Stay(trigger)",
                                    "trigger.Exit(mover)", "mover.Exit(trigger)"));
}

TEST_F(Physics2DTest, ShapesOffsetsRotationAndWorldScaleDecideTheOverlap) {
    struct Case {
        const char* name;
        std::function<void(Physics2DTest&)> build;  // makes "a" and "b"
        bool touches;
    };
    const Case cases[] = {
        {"circle reaching into a box", [](Physics2DTest& t) {
             t.Circle("a", {0, 0}, 5, true);
             t.Box("b", {9, 0}, {10, 10}, false);
         }, true},
        {"box near a circle's bounding square but outside the circle", [](Physics2DTest& t) {
             t.Circle("a", {0, 0}, 5, true);
             // The nearest corner is (4.5, 4.5), inside the square that ends at 5 but about 6.4
             // from the centre.
             t.Box("b", {6.5f, 6.5f}, {4, 4}, false);
         }, false},
        {"two circles apart", [](Physics2DTest& t) {
             t.Circle("a", {0, 0}, 5, true);
             t.Circle("b", {10.5f, 0}, 5, true);
         }, false},
        {"offset moves the box onto the other", [](Physics2DTest& t) {
             t.Box("a", {0, 0}, {4, 4}, true)->offset = {20, 0};
             t.Box("b", {20, 0}, {4, 4}, false);
         }, true},
        {"offset moves the box off the other", [](Physics2DTest& t) {
             t.Box("a", {0, 0}, {4, 4}, true)->offset = {-20, 0};
             t.Box("b", {0, 0}, {4, 4}, false);
         }, false},
        {"parent scale 3 grows the child's box to 12..18", [](Physics2DTest& t) {
             SceneObject* parent = t.Object("parent", {0, 0});
             parent->transform().SetLocalScale({3, 3, 1});
             t.Box("a", {5, 0}, {2, 2}, true, parent);
             // b spans 12.3 to 13.3. With its size left unscaled a would span 14 to 16 and miss,
             // so the case needs the size to scale as well as the position.
             t.Box("b", {12.8f, 0}, {1, 1}, false);
         }, true},
        {"parent scale 2 scales the offset too: box at 8..12", [](Physics2DTest& t) {
             SceneObject* parent = t.Object("parent", {0, 0});
             parent->transform().SetLocalScale({2, 2, 1});
             t.Box("a", {0, 0}, {2, 2}, true, parent)->offset = {5, 0};
             // b spans 10.5 to 11.5. An unscaled offset would put a at 3 to 7 and miss it.
             t.Box("b", {11, 0}, {1, 1}, false);
         }, true},
        {"parent scale 2 leaves a gap the unscaled shape would not", [](Physics2DTest& t) {
             SceneObject* parent = t.Object("parent", {0, 0});
             parent->transform().SetLocalScale({2, 2, 1});
             t.Box("a", {0, 0}, {2, 2}, true, parent)->offset = {5, 0};
             // The scaled box is at 8 to 12 again, while the unscaled one, 4 to 6, would cover b
             // at 4.5 to 5.5.
             t.Box("b", {5, 0}, {1, 1}, false);
         }, false},
        {"circle radius takes the larger world scale", [](Physics2DTest& t) {
             SceneObject* parent = t.Object("parent", {0, 0});
             parent->transform().SetLocalScale({2, 0.5f, 1});
             t.Circle("a", {0, 0}, 5, true, parent);
             // The radius becomes 5 * 2 = 10 and b starts at y = 8.5; the y scale of 0.5 would
             // give 2.5 and miss.
             t.Box("b", {0, 9}, {1, 1}, false);
         }, true},
        {"rotated thin box reaches up", [](Physics2DTest& t) {
             // Turned by 90 degrees, the box spans -1 to 1 in x and -20 to 20 in y, which covers b
             // at y 14 to 16. In the next case b sits at x 14 to 16, where just the unrotated box
             // would reach.
             t.Box("a", {0, 0}, {40, 2}, true)->transform().SetLocalEulerAngles({0, 0, 90});
             t.Box("b", {0, 15}, {2, 2}, false);
         }, true},
        {"rotated thin box no longer reaches sideways", [](Physics2DTest& t) {
             t.Box("a", {0, 0}, {40, 2}, true)->transform().SetLocalEulerAngles({0, 0, 90});
             t.Box("b", {15, 0}, {2, 2}, false);
         }, false},
        {"two triggers", [](Physics2DTest& t) {
             t.Box("a", {0, 0}, {4, 4}, true);
             t.Circle("b", {1, 1}, 1, true);
         }, true},
        {"two non-triggers overlapping give no trigger notices", [](Physics2DTest& t) {
             t.Box("a", {0, 0}, {4, 4}, false);
             t.Circle("b", {1, 1}, 1, false);
         }, false},
        {"zero-size box touches nothing", [](Physics2DTest& t) {
             // With no width, a is a line through the middle of b, and still it doesn't count as
             // an overlap.
             t.Box("a", {0, 0}, {0, 4}, true);
             t.Box("b", {0, 0}, {4, 4}, false);
         }, false},
    };
    for (const auto& c : cases) {
        c.build(*this);
        // Two frames of one step each: the first gives the enters, the second the stays.
        engine.Tick();
        engine.Tick();
        if (c.touches) {
            EXPECT_THAT(Take(), ElementsAre("a.Enter(b)", "b.Enter(a)", "a.Stay(b)", "b.Stay(a)")) << c.name;
        } else {
            EXPECT_THAT(Take(), IsEmpty()) << c.name;
        }
        for (SceneObject* root : engine.roots()) engine.DestroyImmediate(root);
        // Destroying objects while they overlap gives exits, which must not count against the next
        // case.
        Take();
    }
}

TEST_F(Physics2DTest, AColliderLeavingWhileOverlappingGivesExitsAtOnceAndNothingAfter) {
    struct Case {
        const char* name;
        std::function<void(Physics2DTest&, BoxCollider2D*)> leave;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        // An object going away or inactive tells none of its own components.
        {"object destroyed at the end of the frame", [](Physics2DTest& t, BoxCollider2D* b) {
             // Only marks the object, so the step in the next frame still gives both stays; the
             // exit comes as that frame ends.
             t.engine.Destroy(b->sceneObject());
             t.engine.Tick();  // still there for this frame's step
         }, {"a.Stay(b)", "b.Stay(a)", "a.Exit(b)"}},
        {"object destroyed at once", [](Physics2DTest& t, BoxCollider2D* b) {
             t.engine.DestroyImmediate(b->sceneObject());
         }, {"a.Exit(b)"}},
        {"collider component destroyed", [](Physics2DTest& t, BoxCollider2D* b) {
             // b's object and its TriggerLog stay alive and active, so b hears its exit too,
             // unlike in the two cases above.
             t.engine.DestroyImmediate(b);
         }, {"a.Exit(b)", "b.Exit(a)"}},
        {"collider disabled", [](Physics2DTest&, BoxCollider2D* b) { b->SetEnabled(false); },
         {"a.Exit(b)", "b.Exit(a)"}},
        {"object deactivated", [](Physics2DTest&, BoxCollider2D* b) { b->sceneObject()->SetActive(false); },
         {"a.Exit(b)"}},
    };
    for (const auto& c : cases) {
        Box("a", {0, 0}, {4, 4}, true);
        auto* b = Box("b", {1, 0}, {4, 4}, false);
        engine.Tick();
        ASSERT_THAT(Take(), ElementsAre("a.Enter(b)", "b.Enter(a)")) << c.name;
        c.leave(*this, b);
        // Just the first case runs a Tick while leaving; in the others the exits come from the
        // leaving itself, with no step run.
        EXPECT_EQ(Take(), c.heard) << c.name;
        EXPECT_EQ(physics().touchingCount(), 0u) << c.name;
        engine.Tick();
        engine.Tick();
        EXPECT_THAT(Take(), IsEmpty()) << c.name;
        for (SceneObject* root : engine.roots()) engine.DestroyImmediate(root);
        // The pointers belong to objects just destroyed; Box fills the list anew for the next
        // case.
        logs.clear();
        Take();
    }
}

TEST_F(Physics2DTest, ReenabledColliderEntersAgainAndChangedShapesApplyAtTheNextStep) {
    Box("a", {0, 0}, {4, 4}, true);
    auto* b = Box("b", {1, 0}, {4, 4}, false);
    engine.Tick();
    b->SetEnabled(false);
    Take();
    // Nothing has moved, but disabling ended the pair, so the next step reports an enter and not a
    // stay.
    b->SetEnabled(true);
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("a.Enter(b)", "b.Enter(a)"));
    // Plain fields, set with no call to tell the engine. b now spans 10.75 to 11.25 in x, clear of
    // a's -2 to 2.
    b->size = {0.5f, 0.5f};
    b->offset = {10, 0};
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("a.Exit(b)", "b.Exit(a)"));
    b->offset = {0, 0};
    b->isTrigger = true;  // trigger with trigger: still a pair
    engine.Tick();
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("a.Enter(b)", "b.Enter(a)", "a.Stay(b)", "b.Stay(a)"));
}

TEST_F(Physics2DTest, CallbacksMayThrowOrDestroyTheOtherSide) {
    std::vector<LogEntry> errors;
    // The log event carries every line (a repeated error is printed once).
    const auto listening = Log::AddListener([&](const LogEntry& e) { errors.push_back(e); });
    Box("a", {0, 0}, {4, 4}, true);
    auto* b = Box("b", {1, 0}, {4, 4}, false);
    // b and c overlap as well (-1 to 3 and -3 to 1), but neither is a trigger, so their pair is
    // silent.
    Box("c", {-1, 0}, {4, 4}, false);
    // a throws on every notice; b and c still hear theirs.
    logs[0]->hook = [](const std::string&, Collider2D&) { throw std::runtime_error("bad handler"); };
    // c destroys b when it enters: b's pair with a leaves at once (only a
    // hears it: b's object is going), and b hears nothing more.
    logs[2]->hook = [&, b](const std::string& what, Collider2D&) {
        // The check for Enter matters in the next frame: c then hears a stay, when b already
        // points to a destroyed object.
        if (what == "Enter") engine.DestroyImmediate(b->sceneObject());
    };
    Handle<Collider2D> bHandle(b);
    engine.Tick();
    Log::RemoveListener(listening);
    const auto heard = Take();
    // A throw from a costs neither the other side of the pair nor the next pair its notice.
    EXPECT_THAT(heard, ElementsAre("a.Enter(b)", "b.Enter(a)", "a.Enter(c)", "c.Enter(a)", "a.Exit(b)"));
    EXPECT_FALSE(bHandle);
    EXPECT_EQ(physics().touchingCount(), 1u);  // a with c
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const LogEntry& e) { return e.condition.find("bad handler") != std::string::npos; }),
              3);  // a's three notices threw, each logged
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("a.Stay(c)", "c.Stay(a)"));
}

TEST_F(Physics2DTest, OverlapPointFindsTheColliderUnderAWorldPointAsObjectsStandNow) {
    auto* box = Box("box", {0, 0}, {10, 10}, false);
    auto* circle = Circle("circle", {20, 0}, 3, true);
    // The query finds triggers and other colliders alike. No Tick runs in this test, so the
    // answers don't come from a step.
    EXPECT_EQ(physics().OverlapPoint({4, 4}), box);
    EXPECT_EQ(physics().OverlapPoint({20, 2.9f}), circle);
    // The point is 2.5 off the centre on both axes, about 3.54 away, beyond the radius of 3.
    EXPECT_EQ(physics().OverlapPoint({22.5f, 2.5f}), nullptr);  // in the circle's square only
    EXPECT_EQ(physics().OverlapPoint({50, 0}), nullptr);
    MoveTo(circle, 2);  // no step in between: the query sees the move; the box was made first
    EXPECT_EQ(physics().OverlapPoint({2, 0}), box);
    // At x = 2 with radius 3 the circle reaches 5, so 4.9 is inside and its old centre, 20, is
    // outside.
    EXPECT_TRUE(circle->OverlapPoint({4.9f, 0}));
    EXPECT_FALSE(circle->OverlapPoint({20, 0}));
    // With the box disabled the query goes on to the circle at the same point. The box's own
    // OverlapPoint says no as well, though its shape still covers the point it is asked about.
    box->SetEnabled(false);
    EXPECT_EQ(physics().OverlapPoint({2, 0}), circle);
    EXPECT_FALSE(box->OverlapPoint({0, 0}));
}

TEST_F(Physics2DTest, SceneFieldsBuildColliders) {
    // One offset is given as an array and the other as an object with x and y, and both forms must
    // be read.
    auto* obj = engine.Instantiate(nlohmann::json::parse(R"({
        "name": "zone",
        "components": [
            {"type": "BoxCollider2D", "fields": {"isTrigger": true, "offset": [1, 2], "size": [3, 4]}},
            {"type": "CircleCollider2D", "enabled": false, "fields": {"radius": 7, "offset": {"x": -1, "y": 0}}}
        ]})"));
    auto* box = obj->GetComponent<BoxCollider2D>();
    auto* circle = obj->GetComponent<CircleCollider2D>();
    ASSERT_TRUE(box && circle);
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(box->offset, (Vector2{1, 2}));
    EXPECT_EQ(box->size, (Vector2{3, 4}));
    EXPECT_FALSE(circle->isTrigger);
    EXPECT_EQ(circle->radius, 7.0f);
    EXPECT_EQ(circle->offset, (Vector2{-1, 0}));
    EXPECT_FALSE(circle->enabled());
    // The circle is disabled, so of the two just the box counts, and that without any Tick.
    EXPECT_EQ(physics().colliderCount(), 1u);
}

}  // namespace
}  // namespace ardel::engine::testing
