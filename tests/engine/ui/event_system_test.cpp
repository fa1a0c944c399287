// The event system over plain graphics on a canvas: which handler up the
// chain takes each pointer event (panel > button > label), enter and exit,
// clicks, drags, wheel, touches, selection, and the raycast order with its
// flags and hit-test filters. Handlers journal "<tag>.<Kind>"; the mouse
// moves and presses one frame at a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/engine_classes.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_node.h"
#include "tests/engine/recorder.h"

namespace ardel::engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Contains;
using ::testing::Not;

// Takes every kind of event and writes "tag.Kind" to the journal.
class Listener : public Component,
                 public PointerEnterHandler,
                 public PointerExitHandler,
                 public PointerDownHandler,
                 public PointerUpHandler,
                 public PointerClickHandler,
                 public InitializePotentialDragHandler,
                 public BeginDragHandler,
                 public DragHandler,
                 public EndDragHandler,
                 public DropHandler,
                 public ScrollHandler,
                 public SelectHandler,
                 public DeselectHandler,
                 public UpdateSelectedHandler {
public:
    std::string tag = "?";
    PointerEventData last;
    void OnPointerEnter(PointerEventData& d) override { Note("Enter", d); }
    void OnPointerExit(PointerEventData& d) override { Note("Exit", d); }
    void OnPointerDown(PointerEventData& d) override { Note("Down", d); }
    void OnPointerUp(PointerEventData& d) override { Note("Up", d); }
    void OnPointerClick(PointerEventData& d) override { Note("Click", d); }
    void OnInitializePotentialDrag(PointerEventData& d) override { Note("InitDrag", d); }
    void OnBeginDrag(PointerEventData& d) override { Note("BeginDrag", d); }
    void OnDrag(PointerEventData& d) override { Note("Drag", d); }
    void OnEndDrag(PointerEventData& d) override { Note("EndDrag", d); }
    void OnDrop(PointerEventData& d) override { Note("Drop", d); }
    void OnScroll(PointerEventData& d) override { Note("Scroll", d); }
    void OnSelect(BaseEventData&) override { TheJournal().Add(tag, "Select"); }
    void OnDeselect(BaseEventData&) override { TheJournal().Add(tag, "Deselect"); }
    void OnUpdateSelected(BaseEventData&) override { TheJournal().Add(tag, "UpdateSelected"); }

private:
    void Note(const char* what, PointerEventData& d) {
        last = d;
        TheJournal().Add(tag, what);
    }
};

// A button-like handler: press, release and click only.
class ClickTaker : public Component, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler {
public:
    std::string tag = "?";
    int lastClickCount = 0;
    void OnPointerDown(PointerEventData&) override { TheJournal().Add(tag, "Down"); }
    void OnPointerUp(PointerEventData&) override { TheJournal().Add(tag, "Up"); }
    void OnPointerClick(PointerEventData& d) override {
        lastClickCount = d.clickCount;
        TheJournal().Add(tag, "Click");
    }
};

// Refuses points inside a hole, as a guide's overlay does.
class HoleFilter : public Component, public HitTestFilter {
public:
    Rect hole;
    bool IsRaycastLocationValid(Vector2 p) const override { return !hole.Contains(p); }
};

class EventSystemTest : public EngineTest {
public:
    EventSystemTest() {
        RegisterEngineClasses();
        root = engine.CreateObject("canvas");
        canvas = root->AddComponent<Canvas>();
    }
    // A graphic at (x, y, w, h) from its parent's bottom-left corner.
    SceneObject* Box(const std::string& name, SceneObject* parent, float x, float y, float w, float h) {
        SceneObject* o = engine.CreateObject(name, parent);
        o->AddComponent<Graphic>();
        o->transform().asRectNode()->SetLayout({0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h});
        return o;
    }
    template <class T>
    T* Handler(SceneObject* o, const std::string& tag) {
        T* h = o->AddComponent<T>();
        h->tag = tag;
        return h;
    }
    Input& input() { return Input::Of(engine); }
    EventSystem& events() { return EventSystem::Of(engine); }
    void MoveTo(float x, float y) {
        input().FeedMousePosition({x, y});
        engine.Tick();
    }
    void Press(bool down) {
        input().FeedMouseButton(0, down);
        engine.Tick();
    }
    std::vector<std::string> Names(Vector2 p) {
        std::vector<std::string> out;
        for (const auto& r : events().RaycastAll(p)) out.push_back(r.object->name());
        return out;
    }

    SceneObject* root;
    Canvas* canvas;
};

// panel (all handlers) > button (press/click) > label (none)
class NestedTreeTest : public EventSystemTest {
public:
    NestedTreeTest() {
        panel = Box("panel", root, 0, 0, 200, 200);
        button = Box("button", panel, 50, 50, 100, 100);
        label = Box("label", button, 10, 10, 80, 80);
        panelHandler = Handler<Listener>(panel, "panel");
        buttonHandler = Handler<ClickTaker>(button, "button");
        Take();
    }
    SceneObject *panel, *button, *label;
    Listener* panelHandler;
    ClickTaker* buttonHandler;
};

TEST_F(NestedTreeTest, EachEventGoesToTheFirstHandlerUpTheChain) {
    MoveTo(100, 100);  // over the label
    EXPECT_THAT(Take(), ElementsAre("panel.Enter"));
    EXPECT_TRUE(events().IsPointerOverObject());
    Press(true);
    // The button takes the press; the panel, first with a drag handler, is told a drag may come.
    EXPECT_THAT(Take(), ElementsAre("button.Down", "panel.InitDrag"));
    Press(false);
    EXPECT_THAT(Take(), ElementsAre("button.Up", "button.Click"));
    MoveTo(10, 10);  // still inside the panel: no exit for it
    EXPECT_THAT(Take(), IsEmpty());
    MoveTo(500, 500);
    EXPECT_THAT(Take(), ElementsAre("panel.Exit"));
    EXPECT_FALSE(events().IsPointerOverObject());
}

TEST_F(NestedTreeTest, EnterAndExitFollowTheHoveredChain) {
    // A second handler deeper in the tree: moving between siblings exits and
    // enters only below the shared parent.
    SceneObject* side = Box("side", panel, 160, 0, 40, 40);
    Handler<Listener>(side, "side");
    Handler<Listener>(label, "label");
    MoveTo(100, 100);
    EXPECT_THAT(Take(), ElementsAre("label.Enter", "panel.Enter"));
    const PointerEventData* d = events().pointerData(-1);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->hovered.size(), 4u);  // label, button, panel, canvas: innermost first
    EXPECT_EQ(d->hovered[0].get(), label);
    MoveTo(170, 10);
    EXPECT_THAT(Take(), ElementsAre("label.Exit", "side.Enter"));
}

TEST_F(NestedTreeTest, AReleaseAwayFromThePressedObjectIsNoClick) {
    MoveTo(100, 100);
    Press(true);
    Take();
    input().FeedMousePosition({5, 100});  // 95 px away: a drag of the panel
    engine.Tick();
    // The drag went to another object than the press: the press ends there.
    EXPECT_THAT(Take(), ElementsAre("panel.BeginDrag", "button.Up", "panel.Drag"));
    Press(false);
    EXPECT_THAT(Take(), ElementsAre("panel.Drop", "panel.EndDrag"));
    EXPECT_EQ(buttonHandler->lastClickCount, 0);
}

TEST_F(NestedTreeTest, ClicksWithinTheDoubleClickWindowCount) {
    MoveTo(100, 100);
    const auto click = [&] {
        Press(true);
        Press(false);
        return buttonHandler->lastClickCount;
    };
    EXPECT_EQ(click(), 1);
    EXPECT_EQ(click(), 2);  // 40 ms later
    EXPECT_EQ(click(), 3);
    for (int i = 0; i < 20; ++i) engine.Tick();  // 0.4 s: past the window
    EXPECT_EQ(click(), 1);
}

TEST_F(NestedTreeTest, DragBeginsPastTheThreshold) {
    struct Case {
        float distance;
        bool drags;
    };
    for (const Case c : {Case{9, false}, Case{11, true}}) {
        SCOPED_TRACE(c.distance);
        MoveTo(20, 20);  // panel only
        Press(true);
        Take();
        MoveTo(20 + c.distance, 20);
        const auto moved = Take();
        Press(false);
        const auto released = Take();
        if (c.drags) {
            EXPECT_THAT(moved, ElementsAre("panel.BeginDrag", "panel.Drag"));
            EXPECT_THAT(released, ElementsAre("panel.Up", "panel.Click", "panel.EndDrag"));
        } else {
            EXPECT_THAT(moved, IsEmpty());
            EXPECT_THAT(released, ElementsAre("panel.Up", "panel.Click"));
        }
    }
}

TEST_F(NestedTreeTest, WheelScrollsTheFirstScrollHandlerUnderTheMouse) {
    MoveTo(100, 100);
    Take();
    input().FeedScroll({0, -1});
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("panel.Scroll"));
    EXPECT_EQ(panelHandler->last.scrollDelta.y, -1);
    engine.Tick();  // the wheel moved in one frame only
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(NestedTreeTest, TouchesPressReleaseAndClick) {
    input().FeedTouch(0, TouchPhase::Began, {100, 100});
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("panel.Enter", "button.Down", "panel.InitDrag"));
    EXPECT_TRUE(events().IsPointerOverObject(0));
    input().FeedTouch(0, TouchPhase::Ended, {100, 100});
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("button.Up", "button.Click", "panel.Exit"));
    EXPECT_FALSE(events().IsPointerOverObject(0));
    // Two fingers at once are two pointers.
    input().FeedTouch(1, TouchPhase::Began, {100, 100});
    input().FeedTouch(2, TouchPhase::Began, {20, 20});
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("panel.Enter", "button.Down", "panel.InitDrag", "panel.Enter", "panel.Down",
                                    "panel.InitDrag"));
}

TEST_F(NestedTreeTest, ExecuteDeliversToOneObjectAlone) {
    PointerEventData d;
    EXPECT_FALSE(EventSystem::Execute<PointerClickHandler>(label, d, &PointerClickHandler::OnPointerClick));
    EXPECT_EQ(EventSystem::ExecuteHierarchy<PointerClickHandler>(label, d, &PointerClickHandler::OnPointerClick),
              button);
    EXPECT_TRUE(EventSystem::Execute<PointerClickHandler>(panel, d, &PointerClickHandler::OnPointerClick));
    EXPECT_THAT(Take(), ElementsAre("button.Click", "panel.Click"));
    // A disabled handler and an inactive object take nothing.
    buttonHandler->SetEnabled(false);
    EXPECT_EQ(EventSystem::ExecuteHierarchy<PointerClickHandler>(label, d, &PointerClickHandler::OnPointerClick),
              panel);
    panel->SetActive(false);
    EXPECT_FALSE(EventSystem::Execute<PointerClickHandler>(panel, d, &PointerClickHandler::OnPointerClick));
    EXPECT_THAT(Take(), ElementsAre("panel.Click"));
}

TEST_F(EventSystemTest, SelectionSendsSelectDeselectAndUpdatesEachFrame) {
    SceneObject* a = Box("a", root, 0, 0, 50, 50);
    SceneObject* b = Box("b", root, 100, 0, 50, 50);
    Handler<Listener>(a, "a");
    Handler<Listener>(b, "b");
    Take();
    events().SetSelectedObject(a);
    EXPECT_THAT(Take(), ElementsAre("a.Select"));
    engine.Tick();
    engine.Tick();
    EXPECT_THAT(Take(), ElementsAre("a.UpdateSelected", "a.UpdateSelected"));
    events().SetSelectedObject(a);  // already selected: nothing
    events().SetSelectedObject(b);
    EXPECT_THAT(Take(), ElementsAre("a.Deselect", "b.Select"));
    EXPECT_EQ(events().selectedObject(), b);
    // A press on the selected object keeps it; a press on nothing drops it.
    MoveTo(120, 20);
    Press(true);
    Press(false);
    EXPECT_THAT(Take(), Not(Contains("b.Deselect")));
    MoveTo(600, 600);
    Take();
    Press(true);  // the frame's update-selected comes before its pointer events
    EXPECT_THAT(Take(), ElementsAre("b.UpdateSelected", "b.Deselect"));
    EXPECT_EQ(events().selectedObject(), nullptr);
    engine.Tick();
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(EventSystemTest, RaycastAllListsFrontFirstAndHonoursFlagsActivityAndFilters) {
    SceneObject* back = Box("back", root, 0, 0, 100, 100);
    Box("front", root, 0, 0, 100, 100);  // a later sibling draws over
    SceneObject* child = Box("child", back, 0, 0, 100, 100);
    EXPECT_THAT(Names({50, 50}), ElementsAre("front", "child", "back"));
    EXPECT_THAT(Names({150, 50}), IsEmpty());

    child->GetComponent<Graphic>()->SetRaycastTarget(false);
    EXPECT_THAT(Names({50, 50}), ElementsAre("front", "back"));
    engine.Find("front")->SetActive(false);
    EXPECT_THAT(Names({50, 50}), ElementsAre("back"));

    // An overlay with a hole: points in the hole pass through to what lies below.
    SceneObject* overlay = Box("overlay", root, 0, 0, 100, 100);
    overlay->AddComponent<HoleFilter>()->hole = {40, 40, 20, 20};
    EXPECT_THAT(Names({10, 10}), ElementsAre("overlay", "back"));
    EXPECT_THAT(Names({50, 50}), ElementsAre("back"));
    // A filter on a parent applies to its children too.
    back->AddComponent<HoleFilter>()->hole = {0, 0, 20, 20};
    EXPECT_THAT(Names({10, 10}), ElementsAre("overlay"));
}

TEST_F(EventSystemTest, FiltersCountUpToTheRootCanvasWhenEnabled) {
    // A graphic under a nested canvas, under the root canvas, under an outer object.
    SceneObject* outer = engine.CreateObject("outer");
    root->SetParent(outer);
    SceneObject* panel = Box("panel", root, 0, 0, 100, 100);
    panel->AddComponent<Canvas>();
    ASSERT_FALSE(panel->GetComponent<Canvas>()->isRootCanvas());
    Box("leaf", panel, 0, 0, 100, 100);
    struct Step {
        const char* what;
        SceneObject* on;
        bool enabled;
        std::vector<std::string> at10;  // hit at (10, 10), inside every hole
    };
    const Step steps[] = {
        {"above the root canvas: not asked", outer, true, {"leaf", "panel"}},
        {"disabled: not asked", panel, false, {"leaf", "panel"}},
        {"on the nested canvas: asked", panel, true, {}},
        {"on the root canvas, past the nested one: asked", root, true, {}},
    };
    for (const Step& s : steps) {
        auto* filter = s.on->AddComponent<HoleFilter>();
        filter->hole = {0, 0, 20, 20};
        filter->SetEnabled(s.enabled);
        EXPECT_THAT(Names({10, 10}), ::testing::ElementsAreArray(s.at10)) << s.what;
        EXPECT_THAT(Names({50, 50}), ElementsAre("leaf", "panel")) << s.what;
        engine.DestroyImmediate(filter);
    }
}

TEST_F(EventSystemTest, HitTestsFollowMovedAndResizedNodes) {
    SceneObject* parent = Box("parent", root, 0, 0, 100, 100);
    SceneObject* fill = engine.CreateObject("fill", parent);
    fill->AddComponent<Graphic>();
    fill->transform().asRectNode()->SetLayout({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0});  // stretches over its parent
    EXPECT_THAT(Names({150, 50}), IsEmpty());
    parent->transform().asRectNode()->SetSizeDelta({200, 100});
    EXPECT_THAT(Names({150, 50}), ElementsAre("fill", "parent"));
    parent->transform().asRectNode()->SetAnchoredPosition({300, 0});
    EXPECT_THAT(Names({150, 50}), IsEmpty());
    EXPECT_THAT(Names({450, 50}), ElementsAre("fill", "parent"));
}

TEST_F(EventSystemTest, CanvasesAreHitInDrawingOrder) {
    Box("low", root, 0, 0, 100, 100);
    SceneObject* otherRoot = engine.CreateObject("canvas2");
    Canvas* other = otherRoot->AddComponent<Canvas>();
    Box("high", otherRoot, 0, 0, 100, 100);
    EXPECT_THAT(Names({50, 50}), ElementsAre("high", "low"));  // registered later: drawn later
    canvas->sortingOrder = 5;
    EXPECT_THAT(Names({50, 50}), ElementsAre("low", "high"));
    other->SetEnabled(false);
    EXPECT_THAT(Names({50, 50}), ElementsAre("low"));
}

TEST_F(NestedTreeTest, ADestroyedTargetMidPressIsDropped) {
    MoveTo(100, 100);
    Press(true);
    Take();
    engine.DestroyImmediate(button);
    Press(false);  // the press's object is gone: no click, no crash
    EXPECT_THAT(Take(), Not(Contains("button.Click")));
    MoveTo(500, 500);
    EXPECT_THAT(Take(), ElementsAre("panel.Exit"));
}

}  // namespace
}  // namespace ardel::engine::testing
