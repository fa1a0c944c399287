// Rect nodes in a 200x100 parent: anchors, pivot and size delta placing the
// rect, parent resizes, points through scaled and rotated nodes, sibling
// order, driven properties and scene fields; then canvases: fitting the
// screen, rebuilding only marked graphics, mesh modifiers, drawing order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/engine_classes.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/recorder.h"

namespace ardel::engine::testing {
namespace {

// Checks each axis within 0.001, because scaling and rotation leave float rounding. The label says
// which comparison failed, as failures are reported inside this helper.
void ExpectNear(Vector3 got, Vector3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3) << what;
}

class RectNodeTest : public EngineTest {
public:
    // The classes are registered before the first object is made. The parent has no canvas above
    // it, so its rect and position change only when a test changes them.
    RectNodeTest() {
        RegisterEngineClasses();
        parent = engine.CreateObject("parent")->AddComponent<RectNode>();
        parent->SetSizeDelta({200, 100});  // rect -100..100 x -50..50 around its pivot
    }
    // Each call adds another node under the parent. With no layout set, its anchors meet at the
    // parent's centre and its rect is 100x100, which the tests below count on.
    RectNode* Child() { return engine.CreateObject("child", parent->sceneObject())->AddComponent<RectNode>(); }
    RectNode* parent;
};

// A node's local position is the point of its anchor span picked by the pivot, plus the anchored
// position. Its size is the span plus the size delta, and its rect is measured from the pivot.
TEST_F(RectNodeTest, AnchorsPivotAndSizeDeltaPlaceTheRect) {
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
        Vector3 localPosition;
        Rect rect;
    };
    // Top-left corner: the anchor point is (-100, 50), and adding (5, -5) gives (-95, 45). Inset
    // stretch: the span is 200x100 and the size delta -20, leaving 180x80; pivot (0, 0) starts
    // from (-100, -50), so adding (10, 10) gives (-90, -40).
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 10}, {0, 0, 0}, {-10, -5, 20, 10}},
        {"top-left corner, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {5, -5}, {20, 10}, {-95, 45, 0}, {0, -10, 20, 10}},
        {"bottom-right corner, pivot bottom-right", {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {20, 10}, {95, -45, 0}, {-20, 0, 20, 10}},
        {"stretched over the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 0}, {-100, -50, 200, 100}},
        {"stretched, inset by the size delta", {0, 0}, {1, 1}, {0, 0}, {10, 10}, {-20, -20}, {-90, -40, 0}, {0, 0, 180, 80}},
        {"stretched horizontally at the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}, {0, 50, 0}, {-100, -30, 200, 30}},
    };
    for (const auto& c : cases) {
        RectNode* node = Child();
        node->SetLayout(c.anchorMin, c.anchorMax, c.pivot, c.anchored, c.sizeDelta);
        ExpectNear(node->localPosition(), c.localPosition, c.name);
        EXPECT_EQ(node->rect(), c.rect) << c.name;
        engine.DestroyImmediate(node->sceneObject());
    }
}

// The notice is about size, not position: a node with a stretched span changes size with the
// parent, while one anchored to a single point is only carried along.
TEST_F(RectNodeTest, ParentResizeMovesAndResizesAnchoredChildrenAndTellsThem) {
    RectNode* stretched = Child();
    stretched->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    RectNode* corner = Child();
    corner->SetLayout({1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10});
    struct SizeListener : Component {
        int heard = 0;
        void OnRectDimensionsChanged() override { ++heard; }
    };
    // The listeners are added after the layouts are set, so their counts start at the resize and
    // leave out the setup.
    auto* listener = stretched->sceneObject()->AddComponent<SizeListener>();
    auto* cornerListener = corner->sceneObject()->AddComponent<SizeListener>();

    parent->SetSizeDelta({400, 300});
    EXPECT_EQ(stretched->rect(), (Rect{-200, -150, 400, 300}));
    ExpectNear(corner->localPosition(), {200, 150, 0}, "the corner follows the parent's corner");
    EXPECT_EQ(listener->heard, 1);
    EXPECT_EQ(cornerListener->heard, 0) << "the corner node only moved";
    parent->SetSizeDelta({400, 300});
    EXPECT_EQ(listener->heard, 1) << "no change, no notice";
}

// A local point is scaled and rotated by the node, offset by its local position, then taken
// through the parent in the same way.
TEST_F(RectNodeTest, LocalAndWorldPointsThroughScaledRotatedAndNestedNodes) {
    parent->SetLocalPosition({100, 50, 0});
    parent->SetLocalScale({2, 2, 1});
    RectNode* child = Child();
    child->SetAnchoredPosition({10, 0});
    child->SetLocalEulerAngles({0, 0, 90});
    ExpectNear(child->position(), {120, 50, 0}, "child origin in world");
    // Traced: (5, 0) turned by 90 degrees is (0, 5), the child's offset makes it (10, 5), the
    // parent's scale (20, 10), and its position (120, 60).
    ExpectNear(child->TransformPoint({5, 0, 0}), {120, 60, 0}, "a rotated, scaled local x step");
    ExpectNear(child->InverseTransformPoint({120, 60, 0}), {5, 0, 0}, "and back");
    const auto corners = child->GetWorldCorners();  // 100x100 rect, rotated 90, scaled 2
    ExpectNear(corners[0], {220, -50, 0}, "bottom-left corner");
    ExpectNear(corners[2], {20, 150, 0}, "top-right corner");
    EXPECT_TRUE(child->ContainsWorldPoint({120, 50, 0}));
    // The rotated rect covers x 20..220 and y -50..150 in the world, so x 230 lies just outside.
    EXPECT_FALSE(child->ContainsWorldPoint({230, 50, 0}));

    // The setter undoes the parent's transform: (0 - 100) / 2 = -50. With the anchors at the
    // parent's centre, the anchored position equals the local one.
    child->SetPosition({0, 0, 0});
    ExpectNear(child->position(), {0, 0, 0}, "a world position set through the parent's scale");
    EXPECT_NEAR(child->anchoredPosition().x, -50, 1e-3);
}

TEST_F(RectNodeTest, SetSizeWithCurrentAnchorsAndFromParentEdge) {
    RectNode* node = Child();
    node->SetLayout({0, 0}, {1, 1}, {0, 1}, {0, 0}, {0, 0});
    // The requested size is reached through the size delta: the vertical span is 100, so a height
    // of 300 needs 300 - 100 = 200. The horizontal value stays 0.
    node->SetSizeWithCurrentAnchors(RectNode::Axis::Vertical, 300);
    EXPECT_EQ(node->sizeDelta(), (Vector2{0, 200}));
    EXPECT_EQ(node->rect().height, 300);
    node->SetInsetAndSizeFromParentEdge(RectNode::Edge::Left, 10, 50);
    EXPECT_EQ(node->rect().width, 50);
    EXPECT_NEAR(node->GetWorldCorners()[0].x, -90, 1e-3) << "10 in from the parent's left edge at -100";
}

TEST_F(RectNodeTest, ARectNodeReplacesThePlainTransformKeepingItsValues) {
    SceneObject* obj = engine.CreateObject("plain");
    Transform& plain = obj->transform();
    plain.SetLocalPosition({3, 4, 5});
    plain.SetLocalScale({2, 2, 2});
    // The handle must be taken before the swap. The plain reference dangles once the RectNode
    // replaces the transform, whereas a handle can be asked whether its target still exists.
    Handle<Transform> old(&plain);
    auto* rect = obj->AddComponent<RectNode>();
    ASSERT_NE(rect, nullptr);
    EXPECT_FALSE(old) << "the plain transform is gone";
    EXPECT_EQ(&obj->transform(), rect);
    EXPECT_EQ(obj->components().front(), rect);
    ExpectNear(rect->localPosition(), {3, 4, 5}, "kept position");
    EXPECT_EQ(rect->localScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(obj->AddComponent<RectNode>(), rect) << "one transform per object";
    // An object must keep a transform, so destroying it alone is refused with a logic_error.
    EXPECT_THROW(engine.Destroy(rect), std::logic_error);
}

TEST_F(RectNodeTest, SiblingOrderMoves) {
    SceneObject* p = parent->sceneObject();
    auto* a = engine.CreateObject("a", p);
    auto* b = engine.CreateObject("b", p);
    auto* c = engine.CreateObject("c", p);
    // The order runs a b c, then c a b after this call, then c b a once a goes last. An index past
    // the end is clamped, so 99 puts b last: c a b.
    c->transform().SetAsFirstSibling();
    EXPECT_EQ(p->GetChild(0), c);
    a->transform().SetAsLastSibling();
    EXPECT_EQ(p->GetChild(2), a);
    EXPECT_EQ(b->transform().GetSiblingIndex(), 1);
    b->transform().SetSiblingIndex(99);
    EXPECT_EQ(p->GetChild(2), b);
}

// The marking belongs to the driver and counts only while it is enabled. Flags combine as bits,
// and no active driver reads as 0.
TEST_F(RectNodeTest, DrivenMarkingLastsWhileTheDriverIsEnabled) {
    RectNode* node = Child();
    struct Driver : Component {};
    auto* driver = node->sceneObject()->AddComponent<Driver>();
    node->AddDriver(*driver, kDrivenSizeDeltaX | kDrivenPivotY);
    EXPECT_EQ(node->drivenProperties(), kDrivenSizeDeltaX | kDrivenPivotY);
    driver->SetEnabled(false);
    EXPECT_EQ(node->drivenProperties(), 0u);
    // Enabled again first, so that the destruction is tried on an active driver.
    driver->SetEnabled(true);
    engine.DestroyImmediate(driver);
    EXPECT_EQ(node->drivenProperties(), 0u);
}

TEST_F(RectNodeTest, SceneFieldsBuildRects) {
    auto* obj = engine.Instantiate(nlohmann::json::parse(R"({"name": "panel", "components": [
        {"type": "RectNode", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": {"x": 0.5, "y": 0},
                                        "sizeDelta": [-20, 40], "anchoredPosition": [0, 10]}}]})"),
                                   parent->sceneObject());
    auto* rn = obj->transform().asRectNode();
    ASSERT_NE(rn, nullptr);
    // A Vector2 field may be written as an array or as an object with x and y. The width is 200 -
    // 20 = 180, centred by pivot x 0.5; the height is the size delta alone, as both anchors have y
    // 0.
    EXPECT_EQ(rn->rect(), (Rect{-90, 0, 180, 40}));
    ExpectNear(rn->localPosition(), {0, -40, 0}, "10 above the parent's bottom edge");
    EXPECT_THROW(engine.Instantiate(nlohmann::json::parse(
                     R"({"components": [{"type": "RectNode", "fields": {"pivot": [0, "x"]}}]})")),
                 std::exception);
}

class CanvasTest : public EngineTest {
public:
    CanvasTest() { RegisterEngineClasses(); }
};

TEST_F(CanvasTest, CoversTheScreenAtItsScale) {
    engine.SetScreenSize(1280, 720);
    SceneObject* root = engine.CreateObject("canvas");
    auto* canvas = root->AddComponent<Canvas>();
    auto* scaler = root->AddComponent<CanvasScaler>();
    // With matchWidthOrHeight at 0 only the width counts: 1280 / 640 = 2, so the canvas is
    // 1280x720 divided by 2, or 640x360 units.
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {640, 480};
    scaler->matchWidthOrHeight = 0;
    engine.Tick();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    RectNode& rn = canvas->rectNode();
    EXPECT_EQ(rn.size(), (Vector2{640, 360}));
    const auto corners = rn.GetWorldCorners();
    ExpectNear(corners[0], {0, 0, 0}, "screen bottom-left");
    ExpectNear(corners[2], {1280, 720, 0}, "screen top-right");
    EXPECT_EQ(rn.drivenProperties(), static_cast<std::uint32_t>(kDrivenAll));

    // Refitting to the same screen each frame leaves the matrices below valid.
    auto* child = engine.CreateObject("child", root)->AddComponent<RectNode>();
    // This tick settles the new child, so the version read after it can only be changed by a later
    // refit.
    engine.Tick();
    const auto version = child->worldVersion();
    engine.Tick();
    EXPECT_EQ(child->worldVersion(), version);

    scaler->matchWidthOrHeight = 1;  // follow the height: 720 / 480
    engine.SetScreenSize(1280, 720);
    engine.Tick();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.5f);
    EXPECT_NE(child->worldVersion(), version);
    EXPECT_NEAR(child->position().x, 640, 1e-3) << "still the screen's centre";
}

// Adds nothing to Graphic, whose default mesh is a quad. The counting is done by
// lastRebuildCount(), which tells how many graphics the latest rebuild built.
struct CountingGraphic : Graphic {};

TEST_F(CanvasTest, RebuildTouchesOnlyMarkedGraphicsAndRunsModifiersInOrder) {
    SceneObject* root = engine.CreateObject("canvas");
    root->AddComponent<Canvas>();
    std::vector<CountingGraphic*> graphics;
    for (int i = 0; i < 5; ++i) {
        graphics.push_back(engine.CreateObject("g" + std::to_string(i), root)->AddComponent<CountingGraphic>());
    }
    engine.Tick();
    auto& ui = UiSystem::Of(engine);
    EXPECT_EQ(ui.lastRebuildCount(), 5u) << "new graphics build once";
    engine.Tick();
    EXPECT_EQ(ui.lastRebuildCount(), 0u) << "clean ones do not";
    // Two changes before one tick mark the graphic once: one rebuild, made with the last colour.
    graphics[3]->SetColor({1, 0, 0, 1});
    graphics[3]->SetColor({0, 1, 0, 1});
    engine.Tick();
    EXPECT_EQ(ui.lastRebuildCount(), 1u);
    EXPECT_EQ(graphics[3]->mesh().vertices.at(0).color, (Color32{0, 255, 0, 255}));
    EXPECT_EQ(graphics[3]->mesh().indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0}));

    struct Tint : Component, MeshModifier {
        // Both fields are set right after AddComponent and before the next tick, because
        // ModifyMesh writes through log without a null check.
        std::uint8_t value = 0;
        std::string* log = nullptr;
        void ModifyMesh(VertexBuffer& vb) override {
            *log += std::to_string(value);
            for (std::size_t i = 0; i < vb.currentVertCount(); ++i) {
                // v is a copy, so the new blue value reaches the mesh only through SetVertex.
                UIVertex v = vb.GetVertex(i);
                v.color.b = value;
                vb.SetVertex(i, v);
            }
        }
    };
    std::string log;
    auto* first = graphics[1]->sceneObject()->AddComponent<Tint>();
    first->value = 7;
    first->log = &log;
    auto* second = graphics[1]->sceneObject()->AddComponent<Tint>();
    second->value = 9;
    second->log = &log;
    // The modifiers run in the order they were added, each on the mesh the one before left: 7 is
    // written first and 9 over it, hence the log "79" and a final blue of 9.
    graphics[1]->SetVerticesDirty();
    engine.Tick();
    EXPECT_EQ(log, "79");
    EXPECT_EQ(graphics[1]->mesh().vertices.at(2).color.b, 9);
    second->SetEnabled(false);
    graphics[1]->SetVerticesDirty();
    engine.Tick();
    EXPECT_EQ(graphics[1]->mesh().vertices.at(2).color.b, 7) << "a disabled modifier is skipped";
}

TEST_F(CanvasTest, DrawingOrderFollowsTheTree) {
    SceneObject* root = engine.CreateObject("canvas");
    auto* canvas = root->AddComponent<Canvas>();
    auto* back = engine.CreateObject("back", root)->AddComponent<CountingGraphic>();
    auto* front = engine.CreateObject("front", root)->AddComponent<CountingGraphic>();
    auto* inner = engine.CreateObject("inner", back->sceneObject())->AddComponent<CountingGraphic>();
    // A parent is drawn before its children, and a whole subtree before the next sibling. Depth is
    // the place in this list counted from 0, so front has 2.
    EXPECT_EQ(canvas->graphics(), (std::vector<Graphic*>{back, inner, front}));
    EXPECT_EQ(front->depth(), 2);
    front->transform().SetAsFirstSibling();
    EXPECT_EQ(canvas->graphics(), (std::vector<Graphic*>{front, back, inner}));
    // Deactivating back also takes out inner, which lies below it, yet inner still knows its
    // canvas.
    back->sceneObject()->SetActive(false);
    EXPECT_EQ(canvas->graphics(), (std::vector<Graphic*>{front}));
    EXPECT_EQ(inner->canvas(), canvas);
}

}  // namespace
}  // namespace ardel::engine::testing
