// The guide highlight mask: the four bands around the hole (the target and
// what sticks out of it), rebuilds only when the target's own placement
// changes, input through the target's rect only with the callback told each
// outcome, and the drawn pixels of the hole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/lua_env.h"
#include "engine/input/input.h"
#include "engine/render/frame_renderer.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_node.h"
#include "engine/ui/ui_system.h"
#include "ui/guide/guide_highlight_mask.h"

namespace ardel {
namespace {

using namespace engine;
using ui::GuideHighlightMask;

// screen 400x300: below (everything, white) > target (100,100 60x40) > sticker
// (sticks out 20 to the right); the mask covers the screen, drawn last.
class GuideMaskTest : public ::testing::Test {
public:
    GuideMaskTest() {
        engine.SetScreenSize(400, 300);
        canvas = engine.CreateObject("canvas");
        canvas->AddComponent<Canvas>();
        env.Globals().Set("canvas", canvas);
        below = Box("below", canvas, 0, 0, 400, 300, {1, 1, 1, 1});
        target = Box("target", canvas, 100, 100, 60, 40, {0, 0, 1, 1});
        sticker = Box("sticker", target, 50, 10, 30, 20, {0, 1, 0, 1});
        SceneObject* m = engine.CreateObject("mask", canvas);
        mask = m->AddComponent<GuideHighlightMask>();
        mask->rectNode()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        mask->SetColor({1, 0, 0, 1});
        mask->SetTarget(target->transform().asRectNode());
        env.Globals().Set("mask", mask);
        env.Run(R"(
            calls = {}
            mask:OnClickCallback(function(blocked) calls[#calls + 1] = tostring(blocked) end)
            for _, name in ipairs({ "below", "target", "sticker" }) do
                local l = CS.Kiv.UIEventListener.Get(canvas:FindGOInChild(name))
                l.onDown = function(go) calls[#calls + 1] = "down:" .. go.name end
            end
        )", "setup");
        engine.Tick();
    }
    SceneObject* Box(const std::string& name, SceneObject* parent, float x, float y, float w, float h, Color c) {
        SceneObject* o = engine.CreateObject(name, parent);
        o->AddComponent<Graphic>()->SetColor(c);
        o->transform().asRectNode()->SetLayout({0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h});
        return o;
    }
    // A press and release at (x, y); what the callbacks and listeners heard.
    std::string PressAt(float x, float y) {
        env.Run("calls = {}", "reset");
        Input::Of(engine).FeedMousePosition({x, y});
        Input::Of(engine).FeedMouseButton(0, true);
        engine.Tick();
        const std::string heard = env.Run<std::string>("return table.concat(calls, ' ')", "calls");
        Input::Of(engine).FeedMouseButton(0, false);
        engine.Tick();
        return heard;
    }
    RectNode* targetNode() { return target->transform().asRectNode(); }

    Engine engine{std::make_unique<FixedClock>(0.02)};
    lua::LuaEnv env;
    SceneObject *canvas, *below, *target, *sticker;
    GuideHighlightMask* mask;
};

TEST_F(GuideMaskTest, FourBandsCoverTheRectOutsideTheHoleOfTheTargetAndItsChildren) {
    // Mask local space: origin at the screen centre (200, 150). Hole: target
    // (100..160, 100..140) with the sticker out to x 180 -> local (-100..-20, -50..-10).
    const Rect hole = mask->HoleRect();
    EXPECT_EQ(hole, (Rect{-100, -50, 80, 40}));
    const UIMesh& mesh = mask->mesh();
    ASSERT_EQ(mesh.vertices.size(), 16u);
    ASSERT_EQ(mesh.indices.size(), 24u);
    const float ox0 = -200, oy0 = -150, ox1 = 200, oy1 = 150, ix0 = -100, iy0 = -50, ix1 = -20, iy1 = -10;
    const std::vector<Vector2> expected = {
        {ox0, oy0}, {ox0, oy1}, {ix0, oy1}, {ix0, oy0},  // left
        {ix0, iy1}, {ix0, oy1}, {ix1, oy1}, {ix1, iy1},  // top
        {ix1, oy0}, {ix1, oy1}, {ox1, oy1}, {ox1, oy0},  // right
        {ix0, oy0}, {ix0, iy0}, {ix1, iy0}, {ix1, oy0},  // bottom
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const UIVertex& v = mesh.vertices[i];
        EXPECT_EQ(v.position, (Vector3{expected[i].x, expected[i].y, 0}));
        EXPECT_EQ(v.color, (Color32{255, 0, 0, 255}));
        EXPECT_EQ(v.uv0, (Vector2{0, 0}));
    }
}

TEST_F(GuideMaskTest, TheHoleShowsWhatLiesBelowAndTheBandsTheMaskColour) {
    UiSystem::Of(engine).Rebuild();
    const render::Image& img = render::FrameRenderer::Of(engine).Render();
    // Screen (x, y) from the bottom is image row 299 - y.
    auto at = [&](int x, int y) { return img.At(x, 299 - y); };
    const render::Rgba8 red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
    EXPECT_EQ(at(120, 120), blue);   // the target
    EXPECT_EQ(at(170, 120), green);  // the sticker, outside the target's rect
    for (auto [x, y] : std::vector<std::pair<int, int>>{{10, 10}, {90, 120}, {130, 145}, {130, 95}, {190, 120}, {390, 290}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(at(x, y), red);
    }
    // The part of the box around the hole that the target does not fill shows what is below.
    EXPECT_EQ(at(170, 135), (render::Rgba8{255, 255, 255, 255}));
}

TEST_F(GuideMaskTest, InputPassesOnlyThroughTheTargetsOwnRect) {
    EXPECT_EQ(PressAt(120, 120), "false down:target");
    EXPECT_EQ(PressAt(300, 250), "true");              // swallowed by the mask
    EXPECT_EQ(PressAt(170, 120), "true");              // the sticker is drawn but not open
    mask->SetTarget(nullptr);
    EXPECT_EQ(PressAt(120, 120), "true");              // no target: blocked everywhere
    env.Run("mask.arrow = canvas:FindGO('target').transform", "retarget");
    EXPECT_EQ(PressAt(120, 120), "false down:target");
    // Without a callback the outcome is the same.
    env.Run("mask:OnClickCallback(nil)", "clear");
    EXPECT_EQ(PressAt(300, 250), "");
    EXPECT_EQ(PressAt(120, 120), "down:target");
}

TEST_F(GuideMaskTest, RebuildsOnlyWhenTheTargetsOwnPlacementMovesPastTheTolerance) {
    struct Case {
        const char* name;
        Vector2 position, size;
        bool rebuilds;
    };
    // From placement (100, 100) size (60, 40).
    const Case cases[] = {
        {"unchanged", {100, 100}, {60, 40}, false},
        {"moved by 0.000001", {100.000001f, 100}, {60, 40}, false},
        {"moved by 0.001", {100.001f, 100}, {60, 40}, true},
        {"resized by 0.001", {100, 100}, {60, 40.001f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        targetNode()->SetAnchoredPosition({100, 100});
        targetNode()->SetSizeDelta({60, 40});
        engine.Tick();
        engine.Tick();
        const auto rebuilds = mask->meshRebuilds();
        targetNode()->SetAnchoredPosition(c.position);
        targetNode()->SetSizeDelta(c.size);
        engine.Tick();
        EXPECT_EQ(mask->meshRebuilds() > rebuilds, c.rebuilds);
    }
    // A move of an ancestor alone does not rebuild.
    SceneObject* holder = Box("holder", canvas, 0, 0, 10, 10, {0, 0, 0, 1});
    target->SetParent(holder);
    engine.Tick();
    const auto rebuilds = mask->meshRebuilds();
    holder->transform().asRectNode()->SetAnchoredPosition({5, 5});
    engine.Tick();
    EXPECT_EQ(mask->meshRebuilds(), rebuilds);
}

TEST_F(GuideMaskTest, TheFirstCheckKeepsTheGeometryOfATargetAtTheStartingPlacement) {
    // center (0, 0) and size (100, 100) at the start: such a target needs no rebuild.
    GuideHighlightMask* fresh = engine.CreateObject("fresh", canvas)->AddComponent<GuideHighlightMask>();
    EXPECT_EQ(fresh->center, (Vector2{0, 0}));
    EXPECT_EQ(fresh->size, (Vector2{100, 100}));
    SceneObject* t = Box("t", canvas, 0, 0, 100, 100, {1, 1, 1, 1});
    t->transform().asRectNode()->SetAnchoredPosition({0, 0});
    fresh->arrow.Set(t->transform().asRectNode());
    engine.Tick();  // the first build of the graphic
    ASSERT_FALSE(fresh->verticesDirty());
    fresh->DoUpdate();
    EXPECT_FALSE(fresh->verticesDirty());
    t->transform().asRectNode()->SetAnchoredPosition({1, 0});
    fresh->DoUpdate();
    EXPECT_TRUE(fresh->verticesDirty());
    EXPECT_EQ(fresh->center, (Vector2{1, 0}));
}

TEST_F(GuideMaskTest, WithoutATargetTheLastGeometryStays) {
    const UIMesh before = mask->mesh();
    mask->SetTarget(nullptr);
    mask->SetVerticesDirty();
    engine.Tick();
    EXPECT_EQ(mask->mesh().vertices, before.vertices);
    EXPECT_EQ(mask->mesh().indices, before.indices);
}

}  // namespace
}  // namespace ardel
