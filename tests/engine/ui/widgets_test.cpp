// UiEvent's listeners, then the interactive widgets on a canvas over a
// 1280x720 screen (world units are pixels), handed pointer events directly
// rather than through the event system: Button and its transitions, toggle
// groups, sliders, scroll views (drag, elastic overscroll, inertia, clamping)
// and widget references in scene files.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/engine_classes.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_event.h"
#include "tests/engine/recorder.h"

namespace ardel::engine::testing {
namespace {

// Adds nothing to Graphic; it gives the tests a plain component whose colour and enabled flag they
// can read back.
struct Box : Graphic {};

// Widgets on a canvas over a 1280x720 screen: world units are screen pixels.
class WidgetTest : public EngineTest {
public:
    // The engine classes are registered before the first component is added. The Tick runs one
    // frame with the canvas alone, so a test's own nodes come after that frame.
    WidgetTest() {
        RegisterEngineClasses();
        engine.SetScreenSize(1280, 720);
        canvas = engine.CreateObject("canvas");
        canvas->AddComponent<Canvas>();
        engine.Tick();
    }
    // A rect node centred in its parent unless told otherwise.
    RectNode* Node(const std::string& name, SceneObject* parent, Vector2 size, Vector2 anchorMin = {0.5f, 0.5f},
                   Vector2 anchorMax = {0.5f, 0.5f}, Vector2 pivot = {0.5f, 0.5f}, Vector2 pos = {}) {
        // With the default anchors, pivot and position, the node's centre lies on its parent's
        // centre. A child of the canvas is therefore centred on (640, 360), and one 200 wide
        // covers x 540..740; the pointer positions and expected values below are worked out from
        // this.
        auto* rn = engine.CreateObject(name, parent)->AddComponent<RectNode>();
        rn->SetLayout(anchorMin, anchorMax, pivot, pos, size);
        return rn;
    }
    // Press position and current position are equal, so the event describes a pointer that has not
    // moved since it went down. The drag helpers build on such an event.
    static PointerEventData At(Vector2 p, PointerEventData::InputButton b = PointerEventData::InputButton::Left) {
        PointerEventData d;
        d.button = b;
        d.position = p;
        d.pressPosition = p;
        return d;
    }
    SceneObject* canvas;
};

// One Invoke covers three rules: the listeners called are those present when it began, a throwing
// listener is logged without stopping the ones after it, and removal by key reports whether it
// found a match.
TEST(UiEventTest, SnapshotDuringInvokeAndFailingListenersAreLogged) {
    UiEvent<int> event;
    std::vector<std::string> seen;
    std::vector<std::string> logged;
    const auto logId = Log::AddListener([&](const LogEntry& e) { logged.push_back(e.condition); });
    // Declared ahead of the first listener, which captures it by reference. The id is filled in
    // further down and read only when Invoke runs that listener.
    std::uint64_t second = 0;
    event.AddListener([&](int v) {
        seen.push_back("a" + std::to_string(v));
        // Neither takes effect before this Invoke is over.
        event.RemoveListener(second);
        event.AddListener([&](int w) { seen.push_back("late" + std::to_string(w)); });
    });
    // Already removed by the first listener when its turn comes, yet still called in this round,
    // hence "b1" in the expected list.
    second = event.AddListener([&](int v) { seen.push_back("b" + std::to_string(v)); });
    // Sits between two recording listeners, so that "c1" proves the round goes on after the
    // exception.
    event.AddListener([](int) { throw std::runtime_error("listener broke"); });
    event.AddListener([&](int v) { seen.push_back("c" + std::to_string(v)); });
    event.Invoke(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "c1"}));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("listener broke"), std::string::npos);
    seen.clear();
    // Drops the unkeyed listeners, including the "late" one added during the Invoke, so that the
    // second half records only the keyed ones.
    event.RemoveAllListeners();
    // The two keys differ in their middle member alone, so removing k1 and keeping k2 shows that
    // this member takes part in the comparison.
    const UiListenerKey k1{nullptr, &seen, 1}, k2{nullptr, &logged, 1};
    event.AddListener([&](int) { seen.push_back("k1"); }, k1);
    event.AddListener([&](int) { seen.push_back("k2"); }, k2);
    EXPECT_TRUE(event.RemoveListener(k1));
    // The first removal used up the only match, so the same key now finds nothing and reports
    // false.
    EXPECT_FALSE(event.RemoveListener(k1));
    // A default key matches no listener here: k2 stays registered and is the one that answers
    // Invoke(2).
    EXPECT_FALSE(event.RemoveListener(UiListenerKey{}));
    event.Invoke(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"k2"}));
    // The log listener holds a reference to the local vector, so it is taken out before that
    // vector goes out of scope.
    Log::RemoveListener(logId);
}

// The click handler is called directly, even on disabled and inactive buttons, so the button
// itself has to turn the click down; no event system filters it first.
TEST_F(WidgetTest, ButtonClicksOnlyWhenInteractableAndLive) {
    struct Case {
        const char* name;
        bool interactable, enabled, active;
        PointerEventData::InputButton button;
        int clicks;
    };
    // Each of the later cases changes one field of the first, so a failure points to the single
    // condition that was ignored.
    const Case cases[] = {
        {"interactable", true, true, true, PointerEventData::InputButton::Left, 1},
        {"not interactable", false, true, true, PointerEventData::InputButton::Left, 0},
        {"component disabled", true, false, true, PointerEventData::InputButton::Left, 0},
        {"object inactive", true, true, false, PointerEventData::InputButton::Left, 0},
        {"right button", true, true, true, PointerEventData::InputButton::Right, 0},
    };
    for (const auto& c : cases) {
        RectNode* rn = Node("button", canvas, {100, 40});
        auto* button = rn->sceneObject()->AddComponent<Button>();
        int clicks = 0;
        button->onClick.AddListener([&] { ++clicks; });
        button->SetInteractable(c.interactable);
        button->SetEnabled(c.enabled);
        rn->sceneObject()->SetActive(c.active);
        auto data = At({640, 360}, c.button);
        button->OnPointerClick(data);
        EXPECT_EQ(clicks, c.clicks) << c.name;
        // The listener refers to this round's click counter, so the button goes before the counter
        // does. It also leaves the canvas empty for the next case.
        engine.DestroyImmediate(rn->sceneObject());
    }
}

// The tint is multiplied into the graphic's own colour, channel by channel, and the tests read the
// result straight after each call, without a Tick.
TEST_F(WidgetTest, ColourTintFollowsPointerAndInteractableAndRestoresTheGraphic) {
    RectNode* rn = Node("button", canvas, {100, 40});
    auto* box = rn->sceneObject()->AddComponent<Box>();
    // A red of 0.5 instead of 1 makes multiplying distinguishable from replacing: every tinted
    // colour below must keep that 0.5.
    box->SetColor({0.5f, 1, 1, 1});
    auto* button = rn->sceneObject()->AddComponent<Button>();
    // The button was given no target; it took the Graphic on its own object, which is why the box
    // is added first.
    ASSERT_EQ(button->targetGraphic(), box);
    ColorBlock colors;
    colors.highlightedColor = {1, 0.5f, 1, 1};
    colors.pressedColor = {1, 1, 0.5f, 1};
    colors.disabledColor = {1, 1, 1, 0.5f};
    button->SetColors(colors);
    auto data = At({640, 360});
    using S = Selectable::SelectionState;
    button->OnPointerEnter(data);
    EXPECT_EQ(button->currentSelectionState(), S::Highlighted);
    // Own colour (0.5, 1, 1, 1) times highlight (1, 0.5, 1, 1) gives (0.5, 0.5, 1, 1). The pressed
    // tint below starts again from the own colour, so green returns to 1 and tints do not pile up.
    EXPECT_EQ(box->color(), (Color{0.5f, 0.5f, 1, 1}));
    button->OnPointerDown(data);
    EXPECT_EQ(button->currentSelectionState(), S::Pressed);
    EXPECT_EQ(box->color(), (Color{0.5f, 1, 0.5f, 1}));
    button->OnPointerExit(data);  // still held, but outside: not pressed
    EXPECT_EQ(button->currentSelectionState(), S::Normal);
    EXPECT_EQ(box->color(), (Color{0.5f, 1, 1, 1}));
    button->SetInteractable(false);
    EXPECT_EQ(button->currentSelectionState(), S::Disabled);
    // The disabled tint touches alpha only: 1 * 0.5 = 0.5, while the colour channels keep their
    // own values.
    EXPECT_EQ(box->color(), (Color{0.5f, 1, 1, 0.5f}));
    button->SetEnabled(false);  // the graphic gets its own colour back
    EXPECT_EQ(box->color(), (Color{0.5f, 1, 1, 1}));
}

// A graphic that shows a sprite, registered as a sprite-swap target.
struct SpriteBox : Graphic {
    std::shared_ptr<Sprite> sprite;
};

// Follows one button through highlighted, pressed, released and disabled, with sprites set for
// only two of these states, so that both the swap and the fall back to the own sprite are seen.
TEST_F(WidgetTest, SpriteSwapShowsTheStateSpriteOnARegisteredTargetAndPutsTheOwnBack) {
    // The registered name has to match the one given to RegisterSpriteTarget and to AddComponent
    // below. The static_casts in the two callbacks rely on being handed a SpriteBox.
    ComponentRegistry::Instance().Register<SpriteBox>("Test.SpriteBox").Base<Graphic>();
    // The getter and setter let Selectable read and replace the sprite of a Graphic type it does
    // not know.
    Selectable::RegisterSpriteTarget(
        "Test.SpriteBox", [](const Graphic& g) { return static_cast<const SpriteBox&>(g).sprite; },
        [](Graphic& g, const std::shared_ptr<Sprite>& s) { static_cast<SpriteBox&>(g).sprite = s; });
    // Each call makes a separate Sprite, and the checks compare shared pointers, so they test
    // which object is shown, not what it contains.
    auto sprite = [](const char* name) { return std::make_shared<Sprite>(name, nullptr, Rect{0, 0, 4, 4}, Vector2{}, 100.0f); };
    auto own = sprite("own"), pressed = sprite("pressed"), disabled = sprite("disabled");
    RectNode* rn = Node("button", canvas, {100, 40});
    auto* box = static_cast<SpriteBox*>(rn->sceneObject()->AddComponent("Test.SpriteBox"));
    // Set before the button is added, so this is the sprite the button finds and later has to put
    // back.
    box->sprite = own;
    auto* button = rn->sceneObject()->AddComponent<Button>();
    button->SetTransition(Selectable::Transition::SpriteSwap);
    SpriteState states;
    states.pressedSprite = pressed;
    states.disabledSprite = disabled;
    button->SetSpriteState(states);
    auto data = At({640, 360});
    button->OnPointerEnter(data);
    EXPECT_EQ(box->sprite, own);  // no highlighted sprite: its own
    button->OnPointerDown(data);
    EXPECT_EQ(box->sprite, pressed);
    button->OnPointerUp(data);
    // The pointer is up but still inside, so the button is highlighted again; with no sprite for
    // that state the own one returns.
    EXPECT_EQ(box->sprite, own);
    button->SetInteractable(false);
    EXPECT_EQ(box->sprite, disabled);
    // Leaving SpriteSwap while the button is still disabled must undo the swap, or the disabled
    // sprite would stay on the graphic.
    button->SetTransition(Selectable::Transition::None);
    EXPECT_EQ(box->sprite, own);
}

class ToggleTest : public WidgetTest {
public:
    // Builds three toggles in one group, each with a check mark as its graphic. The listeners
    // write index and direction in order, such as "0-" or "2+", so tests can check the sequence as
    // well as the states.
    ToggleTest() {
        RectNode* panel = Node("panel", canvas, {300, 100});
        group = panel->sceneObject()->AddComponent<ToggleGroup>();
        for (int i = 0; i < 3; ++i) {
            RectNode* rn = Node("t" + std::to_string(i), panel->sceneObject(), {30, 30});
            auto* check = Node("check", rn->sceneObject(), {20, 20})->sceneObject()->AddComponent<Box>();
            auto* t = rn->sceneObject()->AddComponent<Toggle>();
            t->SetGraphic(check);
            t->SetGroup(group);
            t->onValueChanged.AddListener([this, i](bool on) { events.push_back(std::to_string(i) + (on ? "+" : "-")); });
            toggles.push_back(t);
        }
        engine.Tick();  // the group's start: one toggle on
        // Turning one toggle on at the start may be reported too; clearing the list lets each test
        // begin with no events.
        events.clear();
    }
    // The toggles all sit at the same spot, but that does not matter: the index picks the handler
    // to call, and no hit test takes place.
    void Click(int i) {
        auto d = At({640, 360});
        toggles[static_cast<std::size_t>(i)]->OnPointerClick(d);
    }
    std::vector<bool> States() const {
        std::vector<bool> out;
        for (auto* t : toggles) out.push_back(t->isOn());
        return out;
    }
    ToggleGroup* group;
    std::vector<Toggle*> toggles;
    std::vector<std::string> events;
};

TEST_F(ToggleTest, AGroupKeepsOneOnAndRefusesToLetTheLastGoWithoutSwitchOff) {
    // No toggle was switched on by the fixture, so the group chose one itself: the first.
    EXPECT_EQ(States(), (std::vector<bool>{true, false, false}));
    Click(2);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
    // The toggle that goes off reports before the one that comes on.
    EXPECT_EQ(events, (std::vector<std::string>{"0-", "2+"}));
    EXPECT_TRUE(toggles[2]->graphic()->enabled());
    EXPECT_FALSE(toggles[0]->graphic()->enabled());
    events.clear();
    Click(2);  // the last one on stays on
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(group->ActiveToggles().size(), 1u);
    EXPECT_EQ(group->GetFirstActiveToggle(), toggles[2]);

    // Silence covers the whole exchange: toggle 1 comes on and the group turns toggle 2 off, with
    // no event from either.
    toggles[1]->SetIsOnWithoutNotify(true);
    EXPECT_EQ(States(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(events.empty());

    // Being non-interactable does not protect a toggle from its group: clicking toggle 0 still
    // turns toggle 1 off.
    toggles[1]->SetInteractable(false);
    Click(1);
    Click(0);
    EXPECT_EQ(States(), (std::vector<bool>{true, false, false}));
}

TEST_F(ToggleTest, AllowSwitchOffLetsTheLastGoAndSetAllTogglesOffClearsAll) {
    group->allowSwitchOff = true;
    Click(0);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_EQ(events, (std::vector<std::string>{"0-"}));
    Click(1);
    events.clear();
    // With switching off forbidden again, a click could not clear the last toggle, but
    // SetAllTogglesOff does, and it still notifies. The final check makes sure the call leaves the
    // flag false.
    group->allowSwitchOff = false;
    group->SetAllTogglesOff();
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(events, (std::vector<std::string>{"1-"}));
    EXPECT_FALSE(group->allowSwitchOff);
}

class SliderTest : public WidgetTest {
public:
    // A 200x20 track over x 540..740 with a fill and a 20-wide handle as children.
    SliderTest() {
        // Fill and handle are children of the track, so an anchor fraction equals a fraction of
        // the 200-pixel track. Their anchors are driven by the slider, which replaces the centred
        // ones given here.
        track = Node("slider", canvas, {200, 20});
        fill = Node("fill", track->sceneObject(), {0, 0});
        handle = Node("handle", track->sceneObject(), {20, 0});
        slider = track->sceneObject()->AddComponent<Slider>();
        slider->SetFillRect(fill);
        slider->SetHandleRect(handle);
        slider->onValueChanged.AddListener([this](float v) { values.push_back(v); });
    }
    void Press(float x) {
        auto d = At({x, 360});
        slider->OnPointerDown(d);
    }
    void Drag(float x) {
        auto d = At({x, 360});
        slider->OnDrag(d);
    }
    RectNode *track, *fill, *handle;
    Slider* slider;
    std::vector<float> values;
};

TEST_F(SliderTest, PressOnTheTrackAndDragSetTheValueAndPlaceFillAndHandle) {
    // (590 - 540) / 200 = 0.25. At value 0 the handle covers x 530..550, so this press lands on
    // the bare track and the value jumps to the pointer.
    Press(590);
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    Drag(690);
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
    Drag(900);  // past the end
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    // One event for each change, holding the value after clamping: the drag to 900 reports 1, not
    // 1.8.
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.75f, 1.0f}));
    slider->SetValue(0.5f);
    EXPECT_EQ(fill->anchorMax(), (Vector2{0.5f, 1}));
    EXPECT_EQ(handle->anchorMin(), (Vector2{0.5f, 0}));
    // The handle's centre is at 540 + 0.5 * 200 = 640, and half its width of 20 puts the left
    // corner at 630.
    EXPECT_EQ(handle->GetWorldCorners()[0].x, 630.0f);
    EXPECT_NE(handle->drivenProperties() & kDrivenAnchorMinX, 0u);
}

TEST_F(SliderTest, PressOnTheHandleKeepsTheGrip) {
    slider->SetValue(0.5f);  // handle over x 630..650
    // Starts the list afresh, so anything in it afterwards must come from the press.
    values.clear();
    Press(645);
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    EXPECT_TRUE(values.empty());
    Drag(665);
    // The press was 5 to the right of the handle's centre and that offset is kept: 665 - 5 = 660,
    // and (660 - 540) / 200 = 0.6. Without the grip it would be 0.625.
    EXPECT_FLOAT_EQ(slider->value(), 0.6f);
}

TEST_F(SliderTest, WholeNumbersRangesAndDirection) {
    struct Case {
        const char* name;
        float min, max;
        bool whole;
        Slider::Direction direction;
        float pressX, value;
    };
    const Case cases[] = {
        {"0..10 whole, rounds 2.85 up", 0, 10, true, Slider::Direction::LeftToRight, 597, 3},
        {"0..10 whole, rounds 2.3 down", 0, 10, true, Slider::Direction::LeftToRight, 586, 2},
        {"-1..1", -1, 1, false, Slider::Direction::LeftToRight, 590, -0.5f},
        {"right to left", 0, 1, false, Slider::Direction::RightToLeft, 590, 0.75f},
    };
    // The same slider serves all cases, so every setting is written each time. The handle stays
    // where the last case left it, and the presses must miss it: after value 3 it covers x
    // 590..610, and the next press is at 586.
    for (const auto& c : cases) {
        slider->SetMinValue(c.min);
        slider->SetMaxValue(c.max);
        slider->SetWholeNumbers(c.whole);
        slider->SetDirection(c.direction);
        Press(c.pressX);
        // For example 597 gives (597 - 540) / 200 * 10 = 2.85, rounded to 3. On -1..1, a quarter
        // of the way is -1 + 0.25 * 2 = -0.5; from right to left, a quarter becomes 1 - 0.25 =
        // 0.75.
        EXPECT_FLOAT_EQ(slider->value(), c.value) << c.name;
    }
    slider->SetValue(7.4f);  // clamped to the last range
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
}

class ScrollViewTest : public WidgetTest {
public:
    // A 200x200 view over the screen's centre (x 540..740, y 260..460) and a
    // 400x400 content hung from its top-left corner: it shows the content's top-left quarter.
    ScrollViewTest() {
        view = Node("view", canvas, {200, 200});
        // Anchors and pivot at (0, 1) make anchoredPosition the offset between the two top-left
        // corners. With 400 - 200 = 200 hidden on each axis, x runs from 0 to -200 and y from 0 to
        // 200 between the edges.
        content = Node("content", view->sceneObject(), {400, 400}, {0, 1}, {0, 1}, {0, 1});
        scroll = view->sceneObject()->AddComponent<ScrollView>();
        scroll->SetContent(content);
        scroll->onValueChanged.AddListener([this](Vector2 p) { positions.push_back(p); });
        engine.Tick();
    }
    // The potential-drag call comes before the begin-drag call, as it would in a real gesture;
    // DragTo and EndDrag then carry on with the same stored event.
    void BeginDrag(Vector2 at) {
        cursor = At(at);
        scroll->OnInitializePotentialDrag(cursor);
        scroll->OnBeginDrag(cursor);
    }
    void DragTo(Vector2 at) {
        // The delta has to be taken before the position is overwritten, or it would be zero.
        cursor.delta = at - cursor.position;
        cursor.position = at;
        scroll->OnDrag(cursor);
    }
    void EndDrag() { scroll->OnEndDrag(cursor); }
    RectNode *view, *content;
    ScrollView* scroll;
    PointerEventData cursor;
    std::vector<Vector2> positions;
};

TEST_F(ScrollViewTest, DragMovesTheContentByThePointerDeltaAndReportsTheNormalizedPosition) {
    // Normalized (0, 1) is the top-left: x grows to the right, while y is 1 at the top and falls
    // towards the bottom.
    EXPECT_EQ(scroll->normalizedPosition(), (Vector2{0, 1}));
    BeginDrag({640, 360});
    DragTo({600, 400});
    EXPECT_EQ(content->anchoredPosition(), (Vector2{-40, 40}));
    EXPECT_TRUE(positions.empty());  // told once per frame
    engine.Tick();
    ASSERT_EQ(positions.size(), 1u);
    // 40 of the 200 hidden pixels have been passed: x = 40 / 200 = 0.2 and y = 1 - 40 / 200 = 0.8.
    EXPECT_NEAR(positions[0].x, 0.2f, 1e-5);
    EXPECT_NEAR(positions[0].y, 0.8f, 1e-5);
    EndDrag();
    // Takes away the speed left from the drag; otherwise the next frame would glide on and report
    // a second position.
    scroll->StopMovement();
    engine.Tick();
    EXPECT_EQ(positions.size(), 1u);  // nothing moved
    scroll->SetHorizontalNormalizedPosition(1);
    EXPECT_NEAR(content->anchoredPosition().x, -200, 1e-3);
    engine.Tick();
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_NEAR(positions[1].x, 1, 1e-5);
}

TEST_F(ScrollViewTest, ElasticOverscrollGivesLessThanTheDragAndSpringsBackOverFrames) {
    BeginDrag({640, 360});
    DragTo({740, 360});  // 100 past the left edge
    // The default movement type is elastic here: the content follows the pointer past the edge,
    // but by less than the 100 it was dragged.
    const float pulled = content->anchoredPosition().x;
    EXPECT_GT(pulled, 10);
    EXPECT_LT(pulled, 100);
    EndDrag();
    float last = pulled;
    engine.Tick();
    EXPECT_LT(content->anchoredPosition().x, last);
    EXPECT_GT(content->anchoredPosition().x, 0);  // over frames, not at once
    for (int frame = 0; frame < 50; ++frame) {
        engine.Tick();
        const float x = content->anchoredPosition().x;
        EXPECT_LE(x, last) << frame;
        EXPECT_GE(x, 0) << frame;  // never past the edge
        last = x;
    }
    EXPECT_NEAR(content->anchoredPosition().x, 0, 0.01);
    // Exactly zero, not merely small: the spring comes to a full stop instead of creeping on.
    EXPECT_EQ(scroll->velocity().x, 0);
}

TEST_F(ScrollViewTest, InertiaGlidesAfterTheReleaseAndDecays) {
    // Without edges neither clamping nor the spring can disturb the speeds and distances measured
    // below.
    scroll->movementType = ScrollView::MovementType::Unrestricted;
    BeginDrag({640, 360});
    // Ten pixels to the left per frame of 0.02 seconds is 500 a second. The Tick between the moves
    // is what lets the view measure that speed.
    for (int i = 1; i <= 5; ++i) {
        DragTo({640.0f - 10 * static_cast<float>(i), 360});
        engine.Tick();
    }
    EndDrag();
    const float released = content->anchoredPosition().x;
    EXPECT_FLOAT_EQ(released, -50);
    float speed = scroll->velocity().x;
    EXPECT_LT(speed, -100);  // it was moving left at 500 a second, smoothed
    float last = released;
    for (int frame = 0; frame < 10; ++frame) {
        engine.Tick();
        const float v = scroll->velocity().x;
        // Each frame multiplies the speed by 0.135 to the power 0.02, about 0.961. The position
        // then moves by the already reduced speed, so the order of these two steps matters to the
        // next check.
        EXPECT_NEAR(v, speed * std::pow(0.135f, 0.02f), 1e-3) << frame;
        EXPECT_NEAR(content->anchoredPosition().x, last + v * 0.02f, 1e-3) << frame;
        last = content->anchoredPosition().x;
        speed = v;
    }
    // The bound only keeps a failing test from looping for ever: from 500 a second, the speed
    // falls below 1 after roughly 156 frames.
    for (int frame = 0; frame < 400 && scroll->velocity().x != 0; ++frame) engine.Tick();
    EXPECT_EQ(scroll->velocity().x, 0);  // stops once slower than one unit a second
    const float rest = content->anchoredPosition().x;
    engine.Tick();
    EXPECT_EQ(content->anchoredPosition().x, rest);

    scroll->inertia = false;  // no glide at all
    BeginDrag({640, 360});
    DragTo({630, 360});
    engine.Tick();
    EndDrag();
    const float x = content->anchoredPosition().x;
    engine.Tick();
    EXPECT_EQ(content->anchoredPosition().x, x);
}

TEST_F(ScrollViewTest, ClampedStopsAtTheEdge) {
    scroll->movementType = ScrollView::MovementType::Clamped;
    BeginDrag({640, 360});
    DragTo({740, 300});  // right and down: past the left and top edges
    // The drag asks for (100, -60), and both parts lead outside the allowed range, so the content
    // does not move at all.
    EXPECT_EQ(content->anchoredPosition(), (Vector2{0, 0}));
    EndDrag();
    // About 58 pixels in the first frame, so the edge 200 away is reached within a few frames and
    // the rest of the loop checks that it holds.
    scroll->SetVelocity({-3000, 0});
    for (int frame = 0; frame < 100; ++frame) {
        engine.Tick();
        EXPECT_GE(content->anchoredPosition().x, -200.001f) << frame;
    }
    EXPECT_NEAR(content->anchoredPosition().x, -200, 1e-3);  // the content's right edge at the view's
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 1, 1e-5);
    PointerEventData wheel = At({640, 360});
    wheel.scrollDelta = {0, -500};  // towards the user: shows what lies below
    scroll->OnScroll(wheel);
    // The wheel asks for far more than the 200 available, and clamping applies within OnScroll
    // itself, with no Tick needed.
    EXPECT_NEAR(content->anchoredPosition().y, 200, 1e-3);
}

TEST_F(ScrollViewTest, OneWheelNotchMovesAboutThreeLinesOfText) {
    scroll->movementType = ScrollView::MovementType::Unrestricted;
    PointerEventData wheel = At({640, 360});
    wheel.scrollDelta = {0, -1};  // one notch towards the user
    scroll->OnScroll(wheel);
    // Three lines of 14-pixel text are about 48 pixels.
    EXPECT_NEAR(content->anchoredPosition().y, ScrollView::kDefaultScrollSensitivity, 1e-3);
    EXPECT_GE(ScrollView::kDefaultScrollSensitivity, 40.0f);
    EXPECT_LE(ScrollView::kDefaultScrollSensitivity, 60.0f);
    scroll->scrollSensitivity = 2;
    scroll->OnScroll(wheel);
    // The sensitivity is the distance per notch, so the second notch adds just 2 to the distance
    // already scrolled.
    EXPECT_NEAR(content->anchoredPosition().y, ScrollView::kDefaultScrollSensitivity + 2, 1e-3);
}

TEST_F(ScrollViewTest, OnlyTheEnabledAxesMove) {
    scroll->vertical = false;
    BeginDrag({640, 360});
    DragTo({600, 400});
    // The upward 40 of the drag is dropped, while the horizontal part passes through unchanged.
    EXPECT_EQ(content->anchoredPosition(), (Vector2{-40, 0}));
}

TEST_F(WidgetTest, SceneReferencesResolveByRelativePath) {
    // Paths start at the object that holds the component: "Viewport/Content" goes down from
    // "scroll", and ".." goes from "a" up to the object with the ToggleGroup. Several name
    // children that appear later in the file, so they can be resolved only once those objects
    // exist.
    auto scene = nlohmann::json::parse(R"({"objects": [{"name": "canvas", "components": [{"type": "Canvas"}],
      "children": [
        {"name": "scroll", "components": [{"type": "RectNode", "fields": {"sizeDelta": [200, 200]}},
                                          {"type": "ScrollView", "fields": {"content": "Viewport/Content",
                                           "viewport": "Viewport", "movementType": 2, "elasticity": 0.2}}],
         "children": [{"name": "Viewport", "components": [{"type": "RectNode"}],
                       "children": [{"name": "Content", "components": [{"type": "RectNode"},
                                     {"type": "ToggleGroup"}],
                         "children": [{"name": "a", "components": [{"type": "RectNode"},
                                        {"type": "Toggle", "fields": {"group": "..", "graphic": "Check", "isOn": true}}],
                                       "children": [{"name": "Check", "components": [{"type": "RectNode"}, {"type": "Box"}]}]}]}]}]},
        {"name": "slider", "components": [{"type": "RectNode"},
          {"type": "Slider", "fields": {"value": 14, "minValue": 0, "maxValue": 10, "wholeNumbers": true,
                                        "handleRect": "Handle", "colors": {"pressedColor": "#ff0000"}}}],
         "children": [{"name": "Handle", "components": [{"type": "RectNode"}]}]}]}]})");
    // Box is not among the engine's own classes, so its name must be registered before the scene
    // that uses it is loaded.
    ComponentRegistry::Instance().Register<Box>("Box").Base<Graphic>();
    engine.LoadSceneNow(scene, "ui", "ui.json");
    engine.Tick();
    // Everything is looked up again from the loaded scene's root; the fixture's canvas pointer is
    // not used after the load.
    SceneObject* root = engine.Find("canvas");
    ASSERT_TRUE(root);
    auto* scroll = root->Find("scroll")->GetComponent<ScrollView>();
    EXPECT_EQ(scroll->content(), root->Find("scroll/Viewport/Content")->transform().asRectNode());
    EXPECT_EQ(scroll->viewport(), root->Find("scroll/Viewport")->transform().asRectNode());
    EXPECT_EQ(scroll->movementType, ScrollView::MovementType::Clamped);
    EXPECT_FLOAT_EQ(scroll->elasticity, 0.2f);
    auto* toggle = root->Find("scroll/Viewport/Content/a")->GetComponent<Toggle>();
    EXPECT_EQ(toggle->group(), root->Find("scroll/Viewport/Content")->GetComponent<ToggleGroup>());
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(toggle->group()->GetFirstActiveToggle(), toggle);
    EXPECT_TRUE(toggle->graphic()->enabled());
    auto* slider = root->Find("slider")->GetComponent<Slider>();
    // The file's 14 is limited to the maximum of 10, which puts the handle's anchor at the far
    // end, 1.
    EXPECT_FLOAT_EQ(slider->value(), 10);
    EXPECT_EQ(slider->handleRect()->anchorMin().x, 1);
    EXPECT_EQ(slider->colors().pressedColor, (Color{1, 0, 0, 1}));

    // Movement type 2 was accepted above as Clamped; 3 is refused, and the load throws instead of
    // picking a fallback.
    auto bad = nlohmann::json::parse(R"({"objects": [{"name": "x", "components": [{"type": "RectNode"},
        {"type": "ScrollView", "fields": {"movementType": 3}}]}]})");
    EXPECT_THROW(engine.LoadSceneNow(bad, "bad", "bad.json"), std::exception);
    EXPECT_TRUE(engine.Find("canvas"));  // the bad file left the scene as it was
}

}  // namespace
}  // namespace ardel::engine::testing
